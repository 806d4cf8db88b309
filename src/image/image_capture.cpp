#include "image/image_capture.h"

#include <cerrno>
#include <cstdint>

#include "image/hex_text.h"
#include "image/image_reasons.h"
#include "run/byte_scan.h"
#include "run/diagnostics.h"
#include "run/guidance.h"
#include "run/text_files.h"

namespace vold {
namespace {

struct Checker {
  CaptureOutcome& outcome;
  size_t end_line = 0;  // the first end-of-file record

  // Keeps the first fault met: lines are met in order, so it is the lowest.
  void Fail(size_t line, std::string text) {
    if (outcome.bad_line != 0) return;
    outcome.bad_line = line;
    outcome.fault = std::move(text);
  }

  // Checks line n, which CheckRecord finds `fault` in, as a record where
  // the image needs one; gives whether it is a valid record.
  bool CheckLine(size_t n, std::string_view line, RecordFault fault) {
    if (end_line != 0) return fault == RecordFault::kNone;
    if (line.empty()) return false;
    if (fault != RecordFault::kNone) {
      if (outcome.bad_line == 0) {  // only the first is told
        Fail(n, RecordFaultText(line, fault));
        outcome.record_fault = fault;
      }
      return false;
    }
    if (RecordType(line) == kEndOfFileRecordType) end_line = n;
    return true;
  }

  void NoteCovering(size_t n, std::string_view line, bool valid) {
    if (!valid || outcome.covering_line != 0 || RecordType(line) != kDataRecordType) return;
    size_t first = RecordAddress(line), count = DataByteCount(line);
    if (first <= kParameterAddress && kParameterAddress < first + count) {
      outcome.covering_line = n;
      outcome.covering_bytes = count;
    }
  }

  void CheckSecondLine(std::string_view line, bool valid) {
    if (valid && RecordType(line) == kDataRecordType && DataByteCount(line) > kSecondLineDataByte)
      return;
    Fail(kSecondLine, SecondLineReason());
  }

  // `slot` 1 is the anchor, 2 to 6 the lines after it.
  void CheckWindowLine(size_t n, size_t slot, std::string_view line, std::string_view anchor,
                       bool valid) {
    if (outcome.bad_line != 0) return;  // a lower line is already told
    if (slot == 1 && n <= kSecondLine) {
      Fail(n, AnchorTooEarlyReason(n));
      return;
    }
    if (slot == 1 && end_line != 0 && end_line < n) {
      Fail(n, AnchorAfterEndReason(end_line));
      return;
    }
    if (line.empty()) Fail(n, WindowLineEmptyReason(slot));
    if (!valid) return;  // its fault is already given
    if (RecordType(line) != kDataRecordType || DataByteCount(line) != kWindowDataBytes) {
      Fail(n, WindowLineNotDataReason(slot));
      return;
    }
    unsigned expected =
        RecordAddress(anchor) + static_cast<unsigned>(kWindowDataBytes * (slot - 1));
    if (RecordAddress(line) != expected)
      Fail(n, WindowLineAddressReason(slot, expected, RecordAddress(line)));
  }
};

}  // namespace

bool IsAnchorRecord(std::string_view line) {
  return line.substr(0, kAnchorPrefixLength) == kAnchorPrefix;
}

namespace {

// A line read, then checked, for the lines the one pass does not take.
std::string_view ReadRecordLinePlain(TextReader& source, TextLine& scratch, RecordFault& fault) {
  std::string_view line = ReadLineView(source, scratch, kCapturedLineLimit);
  fault = CheckRecord(line);
  return line;
}

// The length of the line that `bytes` begin with when they begin with a
// record whose digits, as many as its byte count gives, are all hex digits
// and are followed by a line end and one more byte; 0 otherwise. No digit
// ends a line, so the line ends there. `sum` is the sum of its byte pairs.
size_t RecordLineLength(std::string_view bytes, uint8_t& sum) {
  if (bytes.size() <= kShortestRecordLength || bytes[0] != ':') return 0;
  size_t length = kShortestRecordLength +
                  2 * static_cast<size_t>(HexDigitValue(bytes[1]) * 16 + HexDigitValue(bytes[2]));
  if (length + 2 > bytes.size() || !IsLineEnd(bytes[length]) ||
      !SumHexPairs(bytes.substr(1, length - 1), sum))
    return 0;
  return length;
}

// Whether a record line that RecordLineLength gave `length` and `sum` is a
// valid record other than the end-of-file record.
bool IsValidOtherThanEnd(std::string_view line, size_t length, uint8_t sum) {
  return length != 0 && sum == 0 && RecordType(line) <= kLastRecordType &&
         RecordType(line) != kEndOfFileRecordType;
}

}  // namespace

std::string_view ReadRecordLine(TextReader& source, TextLine& scratch, RecordFault& fault) {
  std::string_view bytes = BufferedBytes(source);
  uint8_t sum = 0;
  if (size_t length = RecordLineLength(bytes, sum)) {
    std::string_view line = bytes.substr(0, length);
    fault =
        sum == 0 && RecordType(line) <= kLastRecordType ? RecordFault::kNone : CheckRecord(line);
    ConsumeBufferedLine(source, length);
    return line;
  }
  return ReadRecordLinePlain(source, scratch, fault);
}

size_t SkipRecords(TextReader& source, UniformLines& uniform) {
  // All the records that lie in the buffer are looked at before any is
  // consumed.
  std::string_view bytes = BufferedBytes(source);
  const unsigned long long offset = ReadOffset(source);
  auto at = [&](const char* p) {
    return offset + static_cast<unsigned long long>(p - bytes.data());
  };
  const char* next = bytes.data();
  const char* stop = next + bytes.size();
  const char* last_end = nullptr;
  size_t count = 0;
  uint8_t sum = 0;
  for (;;) {
    // Nearly every line is a record of sixteen data bytes, which is checked
    // whole at once; any other line, or one that is not right, is looked at
    // as any record is.
    size_t line_length = 0;
    if (size_t lines = SixteenByteRecordRun(next, stop, line_length)) {
      AddUniformLine(uniform, at(next), lines * line_length,
                     LineEndingAt(next + kSixteenByteRecordLength));
      next += lines * line_length;
      last_end = next - line_length + kSixteenByteRecordLength;
      count += lines;
      continue;
    }
    std::string_view rest(next, static_cast<size_t>(stop - next));
    size_t length = RecordLineLength(rest, sum);
    if (!IsValidOtherThanEnd(rest, length, sum)) break;
    size_t end_length = LineEndLengthAt(next + length);
    if (end_length == 0) break;  // a Ctrl-Z ends the file, and is never consumed
    AddUniformLine(uniform, at(next), length + end_length, LineEndingAt(next + length));
    last_end = next + length;
    next = last_end + end_length;
    ++count;
  }
  if (count > 0) ConsumeBufferedLine(source, static_cast<size_t>(last_end - bytes.data()));
  return count;
}

CaptureOutcome CaptureLines(TextReader& source, ImageLines& lines) {
  CaptureOutcome outcome;
  Checker checker{outcome};
  TextLine scratch;
  size_t k = 0;  // window slots filled
  size_t n = 0;
  bool uniform_started = false;
  while (!AtEnd(source)) {
    // Once the window is whole, what is left is to find the end-of-file
    // record, every line before it being a valid record: runs of such
    // records are passed over at once.
    if (k == kWindowLines && checker.end_line == 0 && outcome.bad_line == 0) {
      if (!uniform_started) {
        outcome.after_window.begin = outcome.after_window.end = ReadOffset(source);
        uniform_started = true;
      }
      size_t skipped = SkipRecords(source, outcome.after_window);
      n += skipped;
      outcome.records += skipped;
      if (AtEnd(source)) break;
    }
    ++n;
    RecordFault fault;
    const unsigned long long line_offset = ReadOffset(source);
    std::string_view line = ReadRecordLine(source, scratch, fault);
    if (uniform_started) {
      // A line after the window that did not lie whole in the buffer, or
      // is no record of the run; a valid record here is at most
      // kLongestRecordLength long, so `line` is all of it.
      unsigned long long length = ReadOffset(source) - line_offset;
      AddUniformLine(outcome.after_window, line_offset, length,
                     LastLineEnding(source, static_cast<size_t>(length - line.size())));
    }
    bool valid = checker.CheckLine(n, line, fault);
    if (valid) ++outcome.records;
    if (!line.empty() && line[0] == kParameterMarker) ++outcome.parameter_lines;
    if (n == kSecondLine) {
      lines[0] = line;
      if (!IsAnchorRecord(line)) checker.CheckSecondLine(line, valid);
    }
    if (k == 0 && IsAnchorRecord(line)) outcome.anchor_line = n;
    if (size_t slot = WindowSlotOf(n, outcome.anchor_line)) {
      lines[slot] = line;
      k = slot;
      checker.CheckWindowLine(n, k, line, lines[1], valid);
    } else if (outcome.anchor_line == 0) {
      checker.NoteCovering(n, line, valid);
    }
    // Once the window is whole, only the end-of-file record (or a fault
    // that settles the outcome) is still to be found.
    if (k == kWindowLines && (checker.end_line != 0 || outcome.bad_line != 0)) break;
  }
  outcome.window_lines = static_cast<int>(k);
  outcome.lines = n;
  outcome.end_line = checker.end_line;
  if (k > 0 && k < kWindowLines) checker.Fail(n + 1, WindowCutShortReason(outcome.anchor_line));
  if (checker.end_line == 0) checker.Fail(n + 1, NoEndRecordReason());
  return outcome;
}

namespace {

// Why an image has no window. A parameter file is said to be one; else
// the image's first record fault, when it has one, comes first, and a
// Ctrl-Z that cut it short at `ctrl_z_line` takes the place of the reason
// about the window.
void ExplainNoWindow(const RunState& state, const CaptureOutcome& outcome, size_t ctrl_z_line,
                     const std::string& ctrl_z_reason) {
  const TextLine& name = state.SourceImageName;
  if (LooksLikeParameterFile(outcome)) {
    ReportFileOfOtherKind(state, FileKind::kParameterFile, NoAnchorReason(name));
    return;
  }
  if (outcome.bad_line != 0 && (ctrl_z_line == 0 || outcome.bad_line < ctrl_z_line))
    ErrorAt(state.Diagnostics, name, outcome.bad_line, outcome.fault);
  if (ctrl_z_line != 0) {
    ErrorAt(state.Diagnostics, name, ctrl_z_line, ctrl_z_reason);
  } else if (outcome.covering_line != 0 && outcome.covering_bytes > kWindowDataBytes) {
    ErrorAt(state.Diagnostics, name, outcome.covering_line,
            CoveringRecordReason(outcome.covering_bytes));
  } else {
    ErrorMessage(state.Diagnostics, NoAnchorReason(name));
  }
}

}  // namespace

void CaptureImageLines(RunState& state) {
  state.AnchorLine = 0;
  state.AfterWindow = {};
  const TextLine& name = state.SourceImageName;
  TextReader source;
  if (!OpenRegularForReading(source, name, state.SourceIdentity)) {
    WriteErrorLine(state.Diagnostics, "No .Hex file \"", FileName{name}, "\" found");
    ErrorMessage(state.Diagnostics, FileReason(name, source.failure));
    if (state.Given.source_image_by_default)
      HintAtMissingDefault(state, name, state.Given.image, source.failure);
    return;
  }
  // A key of this run's own, so that no change made between this reading
  // and write-back's can be made to keep the digest.
  platform::Error error;
  std::shared_ptr<const DigestKey> key = NewDigestKey(error);
  if (!key) throw RuntimeFailure{error.number != 0 ? error.number : EIO, "ReadLine"};
  DigestReadsWith(source, std::move(key));
  WriteLine(ConsoleOf(state.Diagnostics), "Reading source hex file ", FileName{name}, "...");
  CaptureOutcome outcome = CaptureLines(source, state.Lines);
  // Capture stops at the end-of-file record, but write-back copies what
  // follows it too: all of it is digested, so that write-back can tell it
  // copies what capture read.
  CtrlZTail tail = ReadToEnd(source);
  state.SourceDigest = DigestOfRead(source);
  Close(source);
  // A Ctrl-Z that capture reached before any end-of-file record cut the
  // image short there: that, not what is missing after it, is the reason.
  size_t ctrl_z_line = outcome.end_line == 0 ? CtrlZLine(tail, outcome.lines) : 0;
  const std::string ctrl_z_reason = CtrlZCutReason(ctrl_z_line, tail);
  bool cut_short = ctrl_z_line != 0 && outcome.bad_line == outcome.lines + 1;
  if (outcome.anchor_line == 0) {
    WriteErrorLine(state.Diagnostics, "No parameter record found in Hex file \"", FileName{name},
                   "\"");
    ExplainNoWindow(state, outcome, cut_short ? ctrl_z_line : 0, ctrl_z_reason);
    return;
  }
  if (outcome.bad_line != 0) {
    WriteErrorLine(state.Diagnostics, "Bad record at line ", outcome.bad_line, " of Hex file \"",
                   FileName{name}, "\"");
    if (cut_short) {
      ErrorAt(state.Diagnostics, name, ctrl_z_line, ctrl_z_reason);
    } else {
      ErrorAt(state.Diagnostics, name, outcome.bad_line, outcome.fault);
    }
    return;
  }
  if (Accepts(outcome)) {
    state.AnchorLine = outcome.anchor_line;
    state.AfterWindow = outcome.after_window;
  }
}

bool ImageAccepted(const RunState& state) {
  return state.AnchorLine != 0;
}

}  // namespace vold
