#include "image/image_inspect.h"

#include "image/image_capture.h"
#include "image/patch_layout.h"
#include "params/parameter_listing.h"
#include "run/diagnostics.h"

namespace vold {

void InspectImage(RunState& state) {
  CaptureImageLines(state);
  if (ImageAccepted(state))
    ListParameters(ParametersInLines(state.Lines), ConsoleOf(state.Diagnostics));
}

}  // namespace vold
