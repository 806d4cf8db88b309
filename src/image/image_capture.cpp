#include "image/image_capture.h"

#include <cstdint>

#include "image/hex_text.h"
#include "run/messages.h"
#include "run/text_files.h"

namespace vold {
namespace {

constexpr size_t kWindowLines = 6;
constexpr size_t kSecondLineMinimumDataBytes = 5;
constexpr size_t kWindowDataBytes = 16;

bool IsRecordWith(const TextLine& line, size_t minimum, size_t maximum) {
  if (!IsValidDataRecord(line)) return false;
  size_t count = DataByteCount(line);
  return count >= minimum && count <= maximum;
}

}  // namespace

bool IsAnchorRecord(std::string_view line) {
  return line.substr(0, kAnchorPrefixLength) == kAnchorPrefix;
}

CaptureOutcome CaptureLines(TextReader& source, ImageLines& lines) {
  CaptureOutcome outcome;
  size_t k = 0;
  for (size_t i = 0; !AtEnd(source); ++i) {
    if (i > 1 && k == 0) {  // before the anchor record: nothing to keep
      i += SkipLinesUntil(source, kAnchorPrefix);
      if (AtEnd(source)) break;
    } else if (i == 0 && !IsAnchorRecord(PeekLine(source, kAnchorPrefixLength))) {
      SkipLine(source);
      continue;
    }
    TextLine line = ReadLine(source, kCapturedLineLimit);
    if (i == 1) lines[k] = line;
    if (k > 0 || IsAnchorRecord(line)) {
      if (k == 0) outcome.anchor_line = i + 1;
      lines[++k] = line;
    }
    if (k == kWindowLines) break;
  }
  outcome.window_lines = static_cast<int>(k);
  return outcome;
}

size_t FirstUnfitLine(const ImageLines& lines, const CaptureOutcome& outcome) {
  size_t anchor = outcome.anchor_line;
  if (anchor <= 2) return anchor;
  if (!IsRecordWith(lines[0], kSecondLineMinimumDataBytes, SIZE_MAX)) return 2;
  for (size_t j = 0; j < kWindowLines; ++j) {
    bool present = j < static_cast<size_t>(outcome.window_lines);
    if (!present || !IsRecordWith(lines[1 + j], kWindowDataBytes, kWindowDataBytes))
      return anchor + j;
  }
  return 0;
}

void CaptureImageLines(RunState& state) {
  state.ImageAccepted = false;
  TextReader source;
  if (!OpenForReading(source, state.SourceImageName)) {
    WriteErrorLine("No .Hex file \"", state.SourceImageName, "\" found");
    return;
  }
  WriteLine(Console(), "Reading source hex file ", state.SourceImageName, "...");
  CaptureOutcome outcome = CaptureLines(source, state.Lines);
  Close(source);
  if (outcome.anchor_line == 0) {
    WriteErrorLine("No parameter record found in Hex file \"", state.SourceImageName, "\"");
    return;
  }
  if (size_t line = FirstUnfitLine(state.Lines, outcome); line != 0) {
    WriteErrorLine("Bad record at line ", line, " of Hex file \"", state.SourceImageName, "\"");
    return;
  }
  state.ImageAccepted = true;
}

}  // namespace vold
