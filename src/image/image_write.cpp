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
  constexpr size_t kLastSlot = kImageLineCount - 1;
  size_t r = 0;  // the slot to write next in place of a window line; 0 before the anchor
  for (size_t n = 1; !AtEnd(source); ++n) {
    if (n > 2 && r > kLastSlot) {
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
    } else if (r >= 1 && r <= kLastSlot) {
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
