#include "params/parameter_writer.h"

#include <algorithm>
#include <string_view>

#include "params/text_helpers.h"
#include "run/line_end.h"

namespace vold {
namespace {

constexpr unsigned kShortNumberMaximum = 99;  // two digits
constexpr unsigned kFlags2DigitMask = 63;     // the bits line 14 gives
constexpr unsigned kFlags2DigitMaximum = 9;
constexpr int kFlagsBitLines = 6;  // lines 5 to 10 take bits 0 to 5

const char* const kHeading[] = {
    "Parameter file for vold_krt: sixteen lines starting with \">\", in this order.",
    "Other lines, like this one, are comments.",
    "",
};

const char* const kComments[kParameterLineCount] = {
    "Source call",
    "Source SSID",
    "Destination call",
    "Destination SSID",
    "Flags, line 1 of 6 (the six lines are summed)",
    "Flags, line 2 of 6",
    "Flags, line 3 of 6",
    "Flags, line 4 of 6",
    "Flags, line 5 of 6",
    "Flags, line 6 of 6",
    "Suspend time",
    "Message to call (9 characters at most)",
    "Object name (9 characters at most)",
    "Flags2: a digit weighted 1",
    "Flags2: a digit weighted 64",
    "Flags2: a digit weighted 128",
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

std::string Flags2Reason(uint8_t flags2) {
  if ((flags2 & kFlags2DigitMask) <= kFlags2DigitMaximum) return "";
  return "Flags2 is " + std::to_string(flags2) + ", whose low six bits give " +
         std::to_string(flags2 & kFlags2DigitMask) + ", more than 9";
}

// Six flags values that add up to `flags`: bits 0 to 5 each on their own
// line (1, 2, 4, ... as a user writes them), and bits 6 and 7 added to the
// first lines as far as two digits allow.
std::array<unsigned, kFlagsBitLines> FlagsValues(uint8_t flags) {
  std::array<unsigned, kFlagsBitLines> values{};
  unsigned rest = flags & ~((1u << kFlagsBitLines) - 1);
  for (int i = 0; i < kFlagsBitLines; ++i) {
    values[i] = flags & (1u << i);
    unsigned added = std::min(rest, kShortNumberMaximum - values[i]);
    values[i] += added;
    rest -= added;
  }
  return values;
}

TextLine CallText(const TextLine& call) {
  size_t end = call.find_last_not_of(' ');
  return end == TextLine::npos ? TextLine() : call.substr(0, end + 1);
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
  texts[0] = CallText(p.SourceCall);
  texts[1] = std::to_string(p.SourceSsid);
  texts[2] = CallText(p.DestinationCall);
  texts[3] = std::to_string(p.DestinationSsid);
  std::array<unsigned, kFlagsBitLines> flags = FlagsValues(p.Flags);
  for (int i = 0; i < kFlagsBitLines; ++i) texts[4 + i] = std::to_string(flags[i]);
  texts[10] = std::to_string(p.SuspendTime);
  texts[11] = TextBefore0(p.MessageToCall);
  texts[12] = TextBefore0(p.ObjectName);
  texts[13] = std::to_string(p.Flags2 & kFlags2DigitMask);
  texts[14] = std::to_string((p.Flags2 >> 6) & 1);
  texts[15] = std::to_string(p.Flags2 >> 7);
  return texts;
}

std::string ParameterFileText(const ParameterSet& parameters) {
  return ParameterFileText(ParameterLineTexts(parameters));
}

std::string ParameterFileText(const std::array<TextLine, kParameterLineCount>& texts) {
  std::string file;
  for (const char* line : kHeading) file.append(line).append("\r\n");
  for (size_t i = 0; i < kParameterLineCount; ++i)
    file.append(kComments[i]).append("\r\n>").append(texts[i]).append("\r\n");
  return file;
}

}  // namespace vold
