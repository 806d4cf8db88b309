// The parameter listing: the ParameterSet in seven labelled console lines,
// so that a user can see what will be written into the image.
#ifndef VOLD_KRT_PARAMS_PARAMETER_LISTING_H_
#define VOLD_KRT_PARAMS_PARAMETER_LISTING_H_

#include "run/run_state.h"

namespace vold {

// Prints the seven lines. Calls are printed as stored (nothing when never
// set); the two ten-byte arrays as raw bytes, byte 0 included.
void ListParameters(const ParameterSet& parameters);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_LISTING_H_
