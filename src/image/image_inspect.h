// Inspection: the parameters an image already holds, read back from the
// places the patch writes them, without writing anything.
#ifndef VOLD_KRT_IMAGE_IMAGE_INSPECT_H_
#define VOLD_KRT_IMAGE_IMAGE_INSPECT_H_

#include "run/run_state.h"

namespace vold {

// Captures and checks SourceImageName as a normal run does (with the same
// progress and error lines) and lists the parameters it holds.
void InspectImage(RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_INSPECT_H_
