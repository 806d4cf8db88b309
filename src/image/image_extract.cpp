#include "image/image_extract.h"

#include "image/image_capture.h"
#include "image/patch_layout.h"
#include "params/parameter_writer.h"
#include "run/diagnostics.h"

namespace vold {

bool ExtractParameterFile(RunState& state, std::string& file) {
  file.clear();
  CaptureImageLines(state);
  if (!ImageAccepted(state)) return false;
  ParameterSet parameters = ParametersInLines(state.Lines);
  if (std::string reason = UnwritableReason(parameters); !reason.empty()) {
    ReportMessage(
        state.Diagnostics,
        state.SourceImageName + ": no parameter file gives what this image holds: " + reason);
    return false;
  }
  file = ParameterFileText(parameters);
  return true;
}

}  // namespace vold
