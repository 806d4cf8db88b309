// The texts of the --help and --version options.
#ifndef VOLD_KRT_RUN_USAGE_H_
#define VOLD_KRT_RUN_USAGE_H_

namespace vold {

constexpr char kVersionLine[] = "Vold_KRT v2.2";

// Prints the usage text on the console.
void WriteUsage();

}  // namespace vold

#endif  // VOLD_KRT_RUN_USAGE_H_
