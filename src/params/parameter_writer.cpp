#include "params/parameter_writer.h"

#include <algorithm>
#include <bit>
#include <span>
#include <string_view>
#include <vector>

#include "params/text_helpers.h"
#include "run/line_end.h"

namespace vold {
namespace {

// The highest numbers that the digits of a line give.
constexpr unsigned kDigitMaximum = 9;
constexpr unsigned kShortNumberMaximum = [] {
  unsigned most = 0;
  for (size_t i = 0; i < kShortNumberLength; ++i) most = most * 10 + kDigitMaximum;
  return most;
}();

const char* const kHeading[] = {
    "Parameter file for vold_krt: sixteen lines starting with \">\", in this order.",
    "Other lines, like this one, are comments.",
    "",
};

// The bytes up to the first 0 byte of a text field: what a parameter line
// gives it from.
TextLine TextBefore0(std::string_view bytes) {
  return TextLine(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

// Bytes the reader would change (lower-case letters) or that end a line or
// the file, so that no parameter line can hold them.
std::string BytesReason(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return "holds a lower-case letter";
    if (IsLineEnd(c)) return "holds a line end or Ctrl-Z byte";
  }
  return "";
}

std::string CallReason(const char* field, const TextLine& call) {
  if (call.size() != kCallLength)
    return std::string(field) + " is not " + std::to_string(kCallLength) + " characters long";
  std::string reason = BytesReason(call);
  if (reason.empty() && call[0] == ' ' && call.find_first_not_of(' ') != TextLine::npos)
    reason = "begins with a blank";
  return reason.empty() ? "" : std::string(field) + " " + Quoted(call) + " " + reason;
}

// The highest number a line read as `use` gives.
unsigned MostOf(ValueUse use) {
  switch (use) {
    case ValueUse::kShortNumber:
      return kShortNumberMaximum;
    case ValueUse::kFirstDigit:
      return kDigitMaximum;
    case ValueUse::kWholeNumber:
    case ValueUse::kCall:
    case ValueUse::kText:
    case ValueUse::kNothing:
      break;
  }
  return kByteLimit;
}

std::string NumberReason(const char* field, uint8_t number, ValueUse use) {
  if (number <= MostOf(use)) return "";
  return std::string(field) + " is " + std::to_string(number) + ", more than " +
         std::to_string(MostOf(use));
}

// `all` being the field's ten bytes.
std::string TextReason(const char* field, std::string_view all) {
  TextLine text = TextBefore0(all);
  std::string reason;
  if (all.back() != 0) {
    reason = "has a 10th byte that is not 0";
  } else if (all.find_first_not_of('\0', text.size()) != std::string_view::npos) {
    reason = "has a text byte after a 0 byte";
  } else if (!(reason = BytesReason(text)).empty()) {
  } else if (!text.empty() && text.front() == ' ') {
    reason = "begins with a blank";
  } else if (!text.empty() && text.back() == ' ') {
    reason = "ends with a blank";
  }
  if (reason.empty()) return "";
  std::string_view shown = all.substr(0, all.find_last_not_of('\0') + 1);
  return std::string(field) + " " + Quoted(shown) + " " + reason;
}

// The numbers of a summed field's lines that give `sum`, one for each line
// of the field, in order, or nothing when no numbers give it. Lines of one
// weight (Flags) take a bit each, the first line its lowest, and what is
// left goes to the first lines as far as their numbers allow; lines of
// different weights (Flags2) take as much as they can, the highest weight
// first.
std::vector<unsigned> SumNumbers(Field field, uint8_t sum) {
  std::span<const ParameterLine> lines = LinesOf(field);
  std::vector<unsigned> numbers(lines.size(), 0);
  unsigned rest = sum;
  bool all_one = std::all_of(lines.begin(), lines.end(),
                             [](const ParameterLine& line) { return line.weight == 1; });
  if (all_one) {
    for (size_t i = 0; i < lines.size() && i < 8; ++i) {
      numbers[i] = rest & (1u << i);
      rest -= numbers[i];
    }
  }
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return lines[a].weight > lines[b].weight; });
  for (size_t i : order) {
    unsigned added = std::min(rest / lines[i].weight, MostOf(lines[i].use) - numbers[i]);
    numbers[i] += added;
    rest -= added * lines[i].weight;
  }
  if (rest != 0) return {};
  return numbers;
}

// Why no lines of the summed field give `sum`. Only Flags2 has a sum that
// its lines cannot give: its line of weight 1 must give what the higher
// weights leave, the bits below the next weight, from one digit.
std::string SumReason(Field field, uint8_t sum) {
  if (!SumNumbers(field, sum).empty()) return "";
  unsigned next_weight = kByteLimit + 1;
  for (const ParameterLine& line : LinesOf(field))
    if (line.weight > 1) next_weight = std::min(next_weight, line.weight);
  return std::string(FieldInfoOf(field).field_name) + " is " + std::to_string(sum) +
         ", whose low " + CountWord(static_cast<size_t>(std::countr_zero(next_weight))) +
         " bits give " + std::to_string(sum % next_weight) + ", more than " +
         std::to_string(kDigitMaximum);
}

// Why no line of the file gives `field` as `p` holds it.
std::string FieldReason(const ParameterSet& p, Field field) {
  const char* name = FieldInfoOf(field).field_name;
  switch (KindOf(field)) {
    case FieldKind::kCall:
      return CallReason(name, FieldBytes(p, field));
    case FieldKind::kText:
      return TextReason(name, FieldBytes(p, field));
    case FieldKind::kNumber:
      return IsSummed(field) ? SumReason(field, FieldNumber(p, field))
                             : NumberReason(name, FieldNumber(p, field), LinesOf(field)[0].use);
  }
  return "";
}

TextLine CallText(const TextLine& call) {
  size_t end = call.find_last_not_of(' ');
  return end == TextLine::npos ? TextLine() : call.substr(0, end + 1);
}

// The text of the line of a field that one line sets alone.
TextLine TextOfField(const ParameterSet& p, Field field) {
  std::string bytes = FieldBytes(p, field);
  switch (KindOf(field)) {
    case FieldKind::kCall:
      return CallText(bytes);
    case FieldKind::kText:
      return TextBefore0(bytes);
    case FieldKind::kNumber:
      return std::to_string(FieldNumber(p, field));
  }
  return "";
}

// The texts after ">" of the sixteen parameter lines that give
// `parameters`, for a set without an UnwritableReason.
std::array<TextLine, kParameterLineCount> ParameterLineTexts(const ParameterSet& p) {
  std::array<TextLine, kParameterLineCount> texts;
  for (const ParameterField& field : kParameterFields) {
    std::span<const ParameterLine> lines = LinesOf(field.field);
    size_t first = static_cast<size_t>(lines.data() - kParameterLines);
    if (!IsSummed(field.field)) {
      texts[first] = TextOfField(p, field.field);
      continue;
    }
    std::vector<unsigned> numbers = SumNumbers(field.field, FieldNumber(p, field.field));
    for (size_t i = 0; i < lines.size(); ++i)
      texts[first + i] = std::to_string(i < numbers.size() ? numbers[i] : 0);
  }
  return texts;
}

}  // namespace

std::string UnwritableReason(const ParameterSet& p) {
  for (const ParameterField& field : kParameterFields)
    if (std::string reason = FieldReason(p, field.field); !reason.empty()) return reason;
  return "";
}

std::string ParameterFileText(const ParameterSet& parameters) {
  return ParameterFileText(ParameterLineTexts(parameters));
}

std::string ParameterFileText(const std::array<TextLine, kParameterLineCount>& texts) {
  std::string file;
  for (const char* line : kHeading) file.append(line).append("\r\n");
  for (size_t i = 0; i < kParameterLineCount; ++i)
    file.append(CommentOf(i + 1))
        .append("\r\n")
        .append(1, kParameterMarker)
        .append(texts[i])
        .append("\r\n");
  return file;
}

}  // namespace vold
