#include "image/image_extract.h"

#include "image/image_capture.h"
#include "image/image_reasons.h"
#include "image/patch_layout.h"
#include "params/parameter_writer.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {

ImageParameters ParametersOfImage(const ImageLines& lines) {
  ImageParameters held;
  held.values = ParametersInLines(lines);
  held.unwritable = UnwritableReason(held.values);
  if (held.unwritable.empty()) held.file = ParameterFileText(held.values);
  return held;
}

bool ExtractParameterFile(RunState& state, std::string& file) {
  file.clear();
  CaptureImageLines(state);
  if (!ImageAccepted(state)) return false;
  ImageParameters held = ParametersOfImage(state.Lines);
  if (!held.unwritable.empty()) {
    ReportMessage(state.Diagnostics, UnextractableReason(state.SourceImageName, held.unwritable));
    ReportHint(state.Diagnostics, InspectHint(state.SourceImageName));
    return false;
  }
  file = std::move(held.file);
  return true;
}

bool WriteExtractedFile(const RunState& state, const TextLine& name, const std::string& file) {
  if (LeadsToFile(name, state.SourceIdentity)) {
    ReportMessage(state.Diagnostics, ExtractTargetIsImageReason(name, state.SourceImageName));
    return false;
  }
  TextWriter writer;
  bool written = OpenForWriting(writer, name);
  if (written) {
    WriteText(writer, file, false);
    written = Close(writer);
  }
  if (!written) {
    ReportMessage(state.Diagnostics, FileReason(name, writer.failure));
    return false;
  }
  return true;
}

}  // namespace vold
