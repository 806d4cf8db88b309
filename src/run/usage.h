// The texts of the --help and --version options. The usage text says how
// names are written on the command line of the system it is shown on.
#ifndef VOLD_KRT_RUN_USAGE_H_
#define VOLD_KRT_RUN_USAGE_H_

#include "run/platform.h"

namespace vold {

// The tool's name and version: the --version line, and the start of the
// closing line and of the usage text.
constexpr char kVersionLine[] = "Vold_KRT v2.2";

// Prints the usage text for a command line of the given style on the console.
void WriteUsage(platform::CommandLineStyle style);

}  // namespace vold

#endif  // VOLD_KRT_RUN_USAGE_H_
