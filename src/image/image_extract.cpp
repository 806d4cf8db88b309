/*
 * Turns the window lines kept by capture into parameter file text, and writes that text to disk.
 * ExtractParameterFile must come first: its capture fills the lines to decode and the source
 * identity that WriteExtractedFile compares its target with, so both need the same state.
 */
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
  // The values are tested before any text is made, so `file` stays empty whenever `unwritable`
  // gives a reason.
  held.unwritable = UnwritableReason(held.values);
  if (held.unwritable.empty()) held.file = ParameterFileText(held.values);
  return held;
}

bool ExtractParameterFile(RunState& state, std::string& file) {
  // Cleared first, so that each return of false leaves no earlier text behind.
  file.clear();
  CaptureImageLines(state);
  if (!ImageAccepted(state)) return false;
  ImageParameters held = ParametersOfImage(state.Lines);
  if (!held.unwritable.empty()) {
    ErrorMessage(state.Diagnostics, UnextractableReason(state.SourceImageName, held.unwritable));
    ReportHint(state.Diagnostics, InspectHint(state.SourceImageName));
    return false;
  }
  file = std::move(held.file);
  return true;
}

bool WriteExtractedFile(const RunState& state, const TextLine& name, const std::string& file) {
  // Tested before opening, so a name that leads to the image never gets a writer.
  bool refused = NamesFileRead(name, state.SourceImageName, state.SourceIdentity);
  TextWriter writer;
  bool written = !refused && OpenForWriting(writer, name);
  if (written) {
    WriteText(writer, file, false);
    // Once more right before the rename: the image may have been saved, or
    // moved, since.
    written = Close(writer, {state.SourceImageName, state.SourceIdentity}, refused);
  }
  // Comes before the test of `written`, which a refusal before opening also leaves false.
  if (refused) {
    ErrorMessage(state.Diagnostics, ExtractTargetIsImageReason(name, state.SourceImageName));
    return false;
  }
  if (!written) {
    ErrorMessage(state.Diagnostics, WriteFailureReason(name, writer.failure));
    return false;
  }
  return true;
}

}  // namespace vold
