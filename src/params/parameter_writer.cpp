#include "params/parameter_writer.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <vector>

#include "params/text_helpers.h"
#include "run/line_end.h"

namespace vold {
namespace {

constexpr unsigned kShortNumberMaximum = 99;  // two digits
constexpr unsigned kDigitMaximum = 9;

const char* const kHeading[] = {
    "Parameter file for vold_krt: sixteen lines starting with \">\", in this order.",
    "Other lines, like this one, are comments.",
    "",
};

// The bytes up to the first 0 byte: what a parameter line gives them from.
TextLine TextBefore0(const TextBytes& bytes) {
  std::string_view text = AsText(bytes);
  return TextLine(text.substr(0, std::min(text.find('\0'), text.size())));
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

std::string SsidReason(const char* field, uint8_t ssid) {
  if (ssid <= kShortNumberMaximum) return "";
  return std::string(field) + " is " + std::to_string(ssid) + ", more than 99";
}

std::string TextReason(const char* field, const TextBytes& bytes) {
  TextLine text = TextBefore0(bytes);
  std::string_view all = AsText(bytes);
  std::string reason;
  if (bytes.back() != 0) {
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
  std::vector<const ParameterLine*> lines;
  for (const ParameterLine& line : kParameterLines)
    if (line.field == field) lines.push_back(&line);
  std::vector<unsigned> numbers(lines.size(), 0);
  auto most = [&](size_t i) {
    return lines[i]->use == ValueUse::kFirstDigit ? kDigitMaximum : kShortNumberMaximum;
  };
  unsigned rest = sum;
  bool all_one = std::all_of(lines.begin(), lines.end(),
                             [](const ParameterLine* line) { return line->weight == 1; });
  if (all_one) {
    for (size_t i = 0; i < lines.size() && i < 8; ++i) {
      numbers[i] = rest & (1u << i);
      rest -= numbers[i];
    }
  }
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return lines[a]->weight > lines[b]->weight; });
  for (size_t i : order) {
    unsigned added = std::min(rest / lines[i]->weight, most(i) - numbers[i]);
    numbers[i] += added;
    rest -= added * lines[i]->weight;
  }
  if (rest != 0) return {};
  return numbers;
}

std::string Flags2Reason(uint8_t flags2) {
  if (!SumNumbers(Field::kFlags2, flags2).empty()) return "";
  // The digit of weight 1 must give what the higher weights leave: the
  // bits below the next weight.
  unsigned next_weight = 256;
  for (const ParameterLine& line : kParameterLines)
    if (line.field == Field::kFlags2 && line.weight > 1)
      next_weight = std::min(next_weight, line.weight);
  return "Flags2 is " + std::to_string(flags2) + ", whose low " +
         CountWord(static_cast<size_t>(std::countr_zero(next_weight))) + " bits give " +
         std::to_string(flags2 % next_weight) + ", more than " + std::to_string(kDigitMaximum);
}

TextLine CallText(const TextLine& call) {
  size_t end = call.find_last_not_of(' ');
  return end == TextLine::npos ? TextLine() : call.substr(0, end + 1);
}

// The text of a line of a field that one line sets alone.
TextLine TextOfField(const ParameterSet& p, Field field) {
  switch (field) {
    case Field::kSourceCall:
    case Field::kDestinationCall:
      return CallText(field == Field::kSourceCall ? p.SourceCall : p.DestinationCall);
    case Field::kMessageToCall:
    case Field::kObjectName:
      return TextBefore0(field == Field::kMessageToCall ? p.MessageToCall : p.ObjectName);
    case Field::kSourceSsid:
      return std::to_string(p.SourceSsid);
    case Field::kDestinationSsid:
      return std::to_string(p.DestinationSsid);
    default:
      return std::to_string(p.SuspendTime);
  }
}

}  // namespace

std::string UnwritableReason(const ParameterSet& p) {
  for (const std::string& reason :
       {CallReason("SourceCall", p.SourceCall), SsidReason("SourceSsid", p.SourceSsid),
        CallReason("DestinationCall", p.DestinationCall),
        SsidReason("DestinationSsid", p.DestinationSsid),
        TextReason("MessageToCall", p.MessageToCall), TextReason("ObjectName", p.ObjectName),
        Flags2Reason(p.Flags2)})
    if (!reason.empty()) return reason;
  return "";
}

std::array<TextLine, kParameterLineCount> ParameterLineTexts(const ParameterSet& p) {
  std::array<TextLine, kParameterLineCount> texts;
  std::vector<unsigned> sums[kFieldCount];
  for (Field summed : {Field::kFlags, Field::kFlags2})
    sums[static_cast<size_t>(summed)] =
        SumNumbers(summed, summed == Field::kFlags ? p.Flags : p.Flags2);
  size_t taken[kFieldCount] = {};
  for (size_t i = 0; i < kParameterLineCount; ++i) {
    const ParameterLine& line = kParameterLines[i];
    size_t field = static_cast<size_t>(line.field);
    if (line.weight == 0) {
      texts[i] = TextOfField(p, line.field);
    } else {
      size_t at = taken[field]++;
      texts[i] = std::to_string(at < sums[field].size() ? sums[field][at] : 0);
    }
  }
  return texts;
}

std::string ParameterFileText(const ParameterSet& parameters) {
  return ParameterFileText(ParameterLineTexts(parameters));
}

std::string ParameterFileText(const std::array<TextLine, kParameterLineCount>& texts) {
  std::string file;
  for (const char* line : kHeading) file.append(line).append("\r\n");
  for (size_t i = 0; i < kParameterLineCount; ++i)
    file.append(kParameterLines[i].comment).append("\r\n>").append(texts[i]).append("\r\n");
  return file;
}

}  // namespace vold
