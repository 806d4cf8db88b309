#include "image/image_write.h"

#include "image/image_capture.h"
#include "run/messages.h"

namespace vold {
namespace {

void ReportNotWritten(const RunState& state) {
  WriteErrorLine("Not able to write Hex file \"", state.TargetImageName, "\"");
}

}  // namespace

void WriteImageLines(TextReader& source, TextWriter& target, const ImageLines& lines) {
  size_t r = 0;
  for (size_t n = 1; !AtEnd(source); ++n) {
    if (n > 2 && r > 6) {
      CopyRemainingLines(source, target);  // nothing left to replace
      return;
    }
    if (n > 2 && r == 0) {  // everything up to the anchor record stays
      n += CopyLinesUntil(source, target, kAnchorPrefix);
      if (AtEnd(source)) return;
    }
    if (r == 0 && IsAnchorRecord(PeekLine(source, kAnchorPrefixLength))) r = 1;
    if (n == 2) {
      SkipLine(source);
      WriteLine(target, lines[0]);
    } else if (r >= 1 && r <= 6) {
      SkipLine(source);
      WriteLine(target, lines[r++]);
    } else {
      CopyLine(source, target);
    }
  }
}

void WriteTargetImage(const RunState& state) {
  TextReader source;
  if (!state.ImageAccepted || !OpenForReading(source, state.SourceImageName)) {
    ReportNotWritten(state);
    return;
  }
  TextWriter target;
  if (!OpenForWriting(target, state.TargetImageName)) {
    Close(source);
    ReportNotWritten(state);
    return;
  }
  WriteImageLines(source, target, state.Lines);
  Close(source);
  if (!Close(target)) {
    ReportNotWritten(state);
    return;
  }
  WriteLine(Console(), "Successful: new parameters stored in ", state.TargetImageName);
}

}  // namespace vold
