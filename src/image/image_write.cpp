#include "image/image_write.h"

#include <string>

#include "image/image_capture.h"
#include "image/image_reasons.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {
namespace {

void ReportNotWritten(const RunState& state, NamedText reason) {
  WriteErrorLine(state.Diagnostics, "Not able to write Hex file \"",
                 FileName{state.TargetImageName}, "\"");
  ErrorMessage(state.Diagnostics, reason);
}

}  // namespace

bool WriteImageLines(TextReader& source, TextWriter& target, const ImageLines& lines,
                     size_t anchor_line, const UniformLines& after_window) {
  TextLine anchor;
  size_t n = 1;
  for (; !AtEnd(source); ++n) {
    if (n > kSecondLine && n >= anchor_line + kWindowLines) {
      // Nothing is left to replace.
      CopyUniformLines(source, target, after_window);
      CopyRemainingLines(source, target);
      return true;
    }
    if (n == kSecondLine) {
      SkipLine(source);
      WriteLine(target, lines[0]);
    } else if (size_t slot = WindowSlotOf(n, anchor_line)) {
      if (slot == 1) {
        ReadLineInto(source, anchor, kAnchorPrefixLength);
        if (!IsAnchorRecord(anchor)) return false;
      } else {
        SkipLine(source);
      }
      WriteLine(target, lines[slot]);
    } else {
      CopyLine(source, target);
    }
  }
  return n > anchor_line + kWindowLines - 1;
}

void WriteTargetImage(const RunState& state) {
  if (!ImageAccepted(state)) {
    ReportNotWritten(state, NotAcceptedReason(state.TargetImageName));
    return;
  }
  const NamedText is_parameter_file =
      TargetIsParameterFileReason(state.TargetImageName, state.ParameterFileName);
  if (NamesFileRead(state.TargetImageName, state.ParameterFileName, state.ParameterIdentity)) {
    ReportNotWritten(state, is_parameter_file);
    return;
  }
  TextReader source;
  platform::FileIdentity identity;
  if (!OpenRegularForReading(source, state.SourceImageName, identity)) {
    ReportNotWritten(state, FileReason(state.SourceImageName, source.failure));
    return;
  }
  const NamedText changed = SourceChangedReason(state.SourceImageName);
  if (!(identity == state.SourceIdentity)) {
    ReportNotWritten(state, changed);
    return;
  }
  DigestReadsWith(source, state.SourceDigest.key);
  TextWriter target;
  if (!OpenForWriting(target, state.TargetImageName)) {
    NamedText reason = WriteFailureReason(state.TargetImageName, target.failure);
    Close(source);
    ReportNotWritten(state, std::move(reason));
    return;
  }
  // The target has the source's lines, seven of them patched: about its size.
  ExpectLength(target, identity.size);
  // The identity alone cannot tell a file rewritten in place within one
  // tick of the file clock, keeping its size: the bytes decide.
  bool same = WriteImageLines(source, target, state.Lines, state.AnchorLine, state.AfterWindow);
  CtrlZTail tail = ReadToEnd(source);
  same = same && CurrentIdentity(source) == state.SourceIdentity &&
         DigestOfRead(source) == state.SourceDigest;
  Close(source);
  if (!same) {
    ReportNotWritten(state, changed);
    return;  // the temporary file goes with `target`
  }
  // Once more right before the rename: the parameter file may have been
  // saved, or moved, since.
  bool refused = false;
  if (!Close(target, {state.ParameterFileName, state.ParameterIdentity}, refused)) {
    ReportNotWritten(state, refused ? is_parameter_file
                                    : WriteFailureReason(state.TargetImageName, target.failure));
    return;
  }
  WriteLine(ConsoleOf(state.Diagnostics), "Successful: new parameters stored in ",
            FileName{state.TargetImageName});
  // A Ctrl-Z ends every text file the tool reads, an image too: what
  // follows it, beyond the marks of a DOS end, is not in the target.
  if (tail.lines > 0)
    WarningMessage(state.Diagnostics,
                   CtrlZAfterEndWarning(state.SourceImageName, tail, state.TargetImageName));
}

}  // namespace vold
