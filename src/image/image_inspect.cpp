/*
 * Lists the parameters of an image that capture accepts; a refused one gets only the lines capture
 * prints.
 */
#include "image/image_inspect.h"

#include "image/image_capture.h"
#include "image/image_extract.h"
#include "params/parameter_listing.h"
#include "run/diagnostics.h"

namespace vold {

void InspectImage(RunState& state) {
  CaptureImageLines(state);
  if (ImageAccepted(state))
    ListParameters(ParametersOfImage(state.Lines).values, ConsoleOf(state.Diagnostics));
}

}  // namespace vold
