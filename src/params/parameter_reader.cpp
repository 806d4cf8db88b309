#include "params/parameter_reader.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "params/parameter_listing.h"
#include "params/parameter_warnings.h"
#include "params/text_helpers.h"
#include "run/diagnostics.h"
#include "run/guidance.h"
#include "run/platform.h"
#include "run/text_files.h"
#include "run/utf16_text.h"

namespace vold {
namespace {

uint8_t NumberFrom(const TextLine& value, size_t characters_used) {
  return static_cast<uint8_t>(DigitsValue(value.substr(0, characters_used)));
}

uint8_t FirstDigit(const TextLine& value) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return 0;
  return static_cast<uint8_t>(value[0] - '0');
}

// The number a kShortNumber, kWholeNumber or kFirstDigit value gives.
uint8_t NumberRead(ValueUse use, const TextLine& used) {
  switch (use) {
    case ValueUse::kShortNumber:
      return NumberFrom(used, kShortNumberLength);
    case ValueUse::kWholeNumber:
      return NumberFrom(used, kValueLimit);
    case ValueUse::kFirstDigit:
      return FirstDigit(used);
    case ValueUse::kCall:
    case ValueUse::kText:
    case ValueUse::kNothing:
      break;
  }
  return 0;
}

// The bytes that `used` gives the field of a line read as `use`, which sets
// its field alone.
std::string FieldBytesFrom(ValueUse use, const TextLine& used) {
  std::string bytes = used;
  switch (use) {
    case ValueUse::kCall:
      bytes.resize(kCallLength, ' ');
      break;
    case ValueUse::kText:
      bytes.resize(TextBytes().size(), '\0');
      break;
    case ValueUse::kShortNumber:
    case ValueUse::kWholeNumber:
    case ValueUse::kFirstDigit:
    case ValueUse::kNothing:
      bytes.assign(1, static_cast<char>(NumberRead(use, used)));
      break;
  }
  return bytes;
}

// Applies parameter line `number` (counted from 1), whose value is `used`;
// numbers above 16 change nothing.
void ApplyParameter(ParameterSet& parameters, size_t number, const TextLine& used) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr) return;
  std::string bytes = FieldBytesFrom(line->use, used);
  if (line->weight != 0)
    bytes[0] = static_cast<char>(FieldNumber(parameters, line->field) + AddendOf(number, used));
  SetFieldBytes(parameters, line->field, bytes);
}

// The fields that a line may leave as they were: a text its line fills only
// in part, and a sum that its lines add to.
void ResetParameters(ParameterSet& parameters) {
  for (const ParameterField& field : kParameterFields)
    if (field.cleared_before_reading)
      SetFieldBytes(parameters, field.field, std::string(FieldSize(field.field), '\0'));
}

bool IsParameterLine(const TextLine& line) {
  return !line.empty() && line[0] == kParameterMarker;
}

bool StartsWith(const TextLine& line, std::string_view prefix) {
  return std::string_view(line).substr(0, prefix.size()) == prefix;
}

// Where the parameter lines lie in the file, for the reason of a wrong count.
struct LineCount {
  size_t count = 0;
  size_t first_line = 0;
  size_t last_line = 0;
  size_t seventeenth_line = 0;
  // Other lines that are not empty, and how many of them are records, to
  // tell an image given in the parameter file's place.
  size_t others = 0;
  size_t records = 0;

  void Add(size_t file_line) {
    if (++count == 1) first_line = file_line;
    if (count == kParameterLineCount + 1) seventeenth_line = file_line;
    last_line = file_line;
  }
};

// The sums of the summed fields before they wrap, warned about once the
// last line of each is read.
struct Sums {
  unsigned by_field[kFieldCount] = {};

  ValueWarning Add(size_t number, const TextLine& value) {
    const ParameterLine* line = ParameterLineOf(number);
    if (line == nullptr || line->weight == 0) return {};
    unsigned& sum = by_field[static_cast<size_t>(line->field)];
    sum += AddendOf(number, value);
    return EndsSum(number) ? SumWarning(line->field, sum) : ValueWarning{};
  }
};

// A line of an Intel HEX image: ":" and at least ten hex digits.
bool LooksLikeRecord(const TextLine& line) {
  return line.size() >= 11 && line[0] == ':' &&
         std::all_of(line.begin() + 1, line.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Why the file is refused: the first line that holds code units that are
// not valid UTF-16 (0: none), or else the wrong count.
void ExplainRefusal(const RunState& state, const LineCount& lines, size_t invalid_utf16_line) {
  DiagnosticSink* sink = state.Diagnostics;
  const TextLine& name = state.ParameterFileName;
  if (invalid_utf16_line != 0) {
    ErrorAt(sink, name, invalid_utf16_line, InvalidUtf16Reason());
  } else if (lines.count > kParameterLineCount) {
    ErrorAt(sink, name, lines.seventeenth_line, TooManyLinesReason(lines.count));
  } else if (lines.count > 0) {
    ErrorAt(sink, name, lines.last_line,
            TooFewLinesReason(lines.count, lines.first_line, lines.last_line));
  } else {
    NamedText reason = Named(FileName{name}, ": ", NoParameterLinesReason());
    if (lines.records > 0 && 2 * lines.records > lines.others)
      ReportFileOfOtherKind(state, FileKind::kImage, std::move(reason));
    else
      ErrorMessage(sink, reason);
  }
}

// A warning about file line `file_line`, which is parameter line `number`
// (0: no parameter line), unless `warning` is empty.
void WarnIfAny(const RunState& state, size_t file_line, size_t number, ValueWarning warning) {
  if (warning.text.empty()) return;
  Diagnostic diagnostic{DiagnosticKind::kAtLine,
                        Severity::kWarning,
                        state.ParameterFileName,
                        file_line,
                        number <= kParameterLineCount ? number : 0,
                        std::move(warning.text)};
  diagnostic.blocks_use = warning.blocks_use;
  Report(state.Diagnostics, std::move(diagnostic));
}

}  // namespace

LineValue ValueOfLine(const TextLine& line) {
  LineValue value;
  value.written = TrimSpaces(line.substr(1));
  value.upper = UpperString(value.written);
  value.used = value.upper.substr(0, kValueLimit);
  return value;
}

unsigned AddendOf(size_t number, const TextLine& used) {
  const ParameterLine* line = ParameterLineOf(number);
  return line == nullptr ? 0 : NumberRead(line->use, used) * line->weight;
}

void ReadParameters(RunState& state, const ParameterLineObserver& observe) {
  const TextLine& name = state.ParameterFileName;
  ResetParameters(state.Parameters);
  TextReader reader;
  if (!OpenForReading(reader, name)) {
    WriteErrorLine(state.Diagnostics, "No Input file \"", FileName{name}, "\" found");
    ErrorMessage(state.Diagnostics, FileReason(name, reader.failure));
    if (state.Given.parameter_file_by_default)
      HintAtMissingDefault(state, name, "parameter file", reader.failure);
    state.ContinueRun = false;
    return;
  }
  state.ParameterIdentity = CurrentIdentity(reader);
  // Read as the same text in UTF-8 would be, when it is UTF-16.
  bool utf16 = ReadAsUtf16IfItIs(reader);
  size_t invalid_utf16_line = 0;
  WriteLine(ConsoleOf(state.Diagnostics), "Reading configuration file ", FileName{name}, "...");
  // Counted without limit, so that no number of extra lines can wrap
  // around to the right count.
  LineCount lines;
  Sums sums;
  size_t file_line = 0;
  // A file that ends at once (empty, or a Ctrl-Z first) holds no line: a
  // Ctrl-Z that opens it is on its first line.
  while (!AtEnd(reader)) {
    // The first line is read with room for a byte order mark, so that it
    // keeps as many bytes as any other line once the mark is passed over.
    bool first = file_line++ == 0;
    // One byte more than a line keeps tells that the line was cut.
    TextLine line =
        ReadLine(reader, kParameterLineLimit + 1 + (first ? kUtf8ByteOrderMark.size() : 0));
    if (first && StartsWith(line, kUtf8ByteOrderMark)) line.erase(0, kUtf8ByteOrderMark.size());
    // A line that is not text is refused, without a word about its value.
    bool invalid = utf16 && line.find(kInvalidUtf16) != TextLine::npos;
    if (invalid && invalid_utf16_line == 0) invalid_utf16_line = file_line;
    bool cut = line.size() > kParameterLineLimit;
    if (cut) line.resize(kParameterLineLimit);
    if (!IsParameterLine(line)) {
      if (!invalid) WarnIfAny(state, file_line, 0, {LookAlikeLineWarning(line)});
      if (!line.empty()) ++lines.others;
      if (LooksLikeRecord(line)) ++lines.records;
      continue;
    }
    lines.Add(file_line);
    size_t number = lines.count;
    LineValue value = ValueOfLine(line);
    ApplyParameter(state.Parameters, number, value.used);
    if (observe) observe(state, file_line, number, line, value);
    if (!invalid) WarnIfAny(state, file_line, number, ParameterLineWarning(number, value, cut));
    WarnIfAny(state, file_line, number, sums.Add(number, value.used));
  }
  CtrlZTail tail = ReadToEnd(reader);
  Close(reader);
  if (size_t at = CtrlZLine(tail, file_line))
    WarnAt(state.Diagnostics, name, at, CtrlZWarning(at, tail));
  if (lines.count != kParameterLineCount || invalid_utf16_line != 0) {
    WriteErrorLine(state.Diagnostics, "Wrong parameters");
    ExplainRefusal(state, lines, invalid_utf16_line);
    state.ContinueRun = false;
  }
  if (state.ShowParameters) ListParameters(state.Parameters, ConsoleOf(state.Diagnostics));
}

}  // namespace vold
