// The parameter listing: the ParameterSet in seven labelled console lines,
// so that a user can see what will be written into the image.
#ifndef VOLD_KRT_PARAMS_PARAMETER_LISTING_H_
#define VOLD_KRT_PARAMS_PARAMETER_LISTING_H_

#include <array>
#include <cstddef>

#include "run/run_state.h"
#include "run/text_writer.h"

namespace vold {

// Prints the seven lines. Calls are printed as stored (nothing when never
// set); the two ten-byte arrays as raw bytes, byte 0 included.
void ListParameters(const ParameterSet& parameters, TextWriter& console);

constexpr size_t kListingLineCount = 7;
// Which of the seven lines, in their order, show a value that differs
// between `a` and `b`: the values are compared, not the printed lines.
std::array<bool, kListingLineCount> ListedValuesThatDiffer(const ParameterSet& a,
                                                           const ParameterSet& b);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_LISTING_H_
