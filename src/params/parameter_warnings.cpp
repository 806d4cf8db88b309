#include "params/parameter_warnings.h"

#include <algorithm>
#include <vector>

#include "params/parameter_reader.h"
#include "params/text_helpers.h"

namespace vold {
namespace {

// The words of the format's limits.
constexpr unsigned kWrap = kByteLimit + 1;
std::string WrapsAround() {
  return Words({"is more than ", kByteLimit, " and wraps around at ", kWrap});
}
std::string SpacesUsed() {
  return Words({kCallLength, " spaces are used"});
}
// The marker between quotes: "\">\"".
const std::string kMarkerInQuotes = {'"', kParameterMarker, '"'};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(const TextLine& text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// The digits DigitsValue reads: the run of digits at the end.
TextLine EndDigits(const TextLine& text) {
  size_t start = text.size();
  while (start > 0 && IsDigit(text[start - 1])) --start;
  return text.substr(start);
}

// "a tab", "a control byte" and "a byte of 128 or above" (or, in UTF-8,
// "characters that are not ASCII"), as far as the text holds them, joined
// by "and"; empty for a text without such bytes.
std::string OddBytes(const TextLine& text, bool utf8) {
  bool tab = false, control = false, high = false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    tab = tab || c == '\t';
    control = control || (c != '\t' && (byte < 32 || byte == 127));
    high = high || byte >= 128;
  }
  std::vector<std::string> kinds;
  if (tab) kinds.push_back("a tab");
  if (control) kinds.push_back("a control byte");
  if (high) kinds.push_back(utf8 ? "characters that are not ASCII" : "a byte of 128 or above");
  return JoinedWithAnd(kinds);
}

// A step begins "holds", or "it holds" after another step.
std::string Holds(const std::vector<std::string>& steps) {
  return steps.empty() ? "holds " : "it holds ";
}

// A warning is built of steps, each saying what happens to the value, and
// ends by saying what is used: FIELD "TEXT" STEP; STEP; RESULT.
struct Warning {
  std::string field;
  TextLine shown;  // the value as written, trimmed
  std::vector<std::string> steps;

  std::string Finish(const std::string& result) const {
    if (steps.empty()) return "";
    std::string text = field + " " + QuotedAsWritten(shown);
    for (size_t i = 0; i < steps.size(); ++i) text += (i == 0 ? " " : "; ") + steps[i];
    return text + "; " + result;
  }
};

// Too long: "is longer than N characters", and what is read of it.
void NoteLength(Warning& warning, const TextLine& upper, size_t limit) {
  if (upper.size() <= limit) return;
  warning.steps.push_back("is longer than " + std::to_string(limit) + " characters, so " +
                          QuotedAsWritten(upper.substr(0, limit)) + " is read");
}

// Too long, for a text of `limit` bytes: in characters, or in bytes where
// the value holds characters beyond ASCII in UTF-8, which take more than one.
void NoteTooLong(Warning& warning, const TextLine& upper, size_t limit) {
  if (upper.size() > limit)
    warning.steps.push_back("is longer than " + std::to_string(limit) +
                            (HoldsUtf8(upper) ? " bytes" : " characters"));
}

// The bytes the device gets that are not plain ASCII text, and in UTF-8
// how many bytes the value takes, and whether the cut at `limit` bytes
// splits a character of `upper`, the whole value.
void NoteOddBytes(Warning& warning, const TextLine& used, const TextLine& upper, size_t limit) {
  bool utf8 = HoldsUtf8(upper);
  std::string odd = OddBytes(used, utf8);
  if (!odd.empty())
    warning.steps.push_back(Holds(warning.steps) + odd + ", stored as it is" +
                            (utf8 ? ": " + std::to_string(used.size()) + " bytes in UTF-8" : ""));
  if (!utf8 || upper.size() <= limit || (static_cast<unsigned char>(upper[limit]) & 0xC0) != 0x80)
    return;
  size_t start = limit;
  while (start > 0 && (static_cast<unsigned char>(upper[start]) & 0xC0) == 0x80) --start;
  // Appended to one string: GCC 12 for 32-bit ARM takes "text" + a
  // temporary for overlapping copies, wrongly.
  std::string cut = "the cut at ";
  cut.append(std::to_string(limit));
  cut.append(" bytes splits ");
  cut.append(QuotedAsWritten(upper.substr(start, Utf8SequenceAt(upper, start))));
  cut.append(", so the device gets half a character");
  warning.steps.push_back(std::move(cut));
}

constexpr char kAx25CallRule[] =
    ", which an AX.25 address cannot carry: it takes only A to Z and 0 to 9";

// The characters of a call that an AX.25 address cannot carry: it takes
// A to Z and 0 to 9 (after upper-casing), and spaces only as padding. An
// SSID typed after the call, as the listing shows it (N0CALL-9), is told
// apart: it goes on the next parameter line, `ssid_field`.
void NoteAx25Call(Warning& warning, const TextLine& upper, const TextLine& call,
                  const char* ssid_field) {
  size_t dash = upper.find('-');
  bool with_ssid = dash != TextLine::npos && dash > 0 && upper.size() - dash >= 2 &&
                   upper.size() - dash <= 3 && AllDigits(upper.substr(dash + 1));
  TextLine checked = with_ssid ? upper.substr(0, std::min(dash, call.size())) : call;
  std::string unfit = Ax25UnfitCharacters(checked);
  if (!unfit.empty()) warning.steps.push_back(Holds(warning.steps) + unfit);
  if (with_ssid)
    warning.steps.push_back(Holds(warning.steps) +
                            "an SSID after \"-\", which goes on the next parameter line, " +
                            ssid_field);
}

std::string NumberWarning(Warning& warning, const TextLine& upper, size_t limit, bool ssid) {
  NoteLength(warning, upper, limit);
  TextLine read = upper.substr(0, limit);
  if (!AllDigits(read)) {
    std::string holder = warning.steps.empty() ? "holds" : QuotedAsWritten(read) + " holds";
    warning.steps.push_back(holder +
                            " characters other than digits, and only the digits at its end count");
  }
  TextLine digits = EndDigits(read);
  // Up to 9 digits: the true value fits in 64 bits.
  unsigned long long value = digits.empty() ? 0 : std::stoull(digits);
  if (value > kByteLimit)
    warning.steps.push_back(Words({warning.steps.empty() ? "" : digits + " ", WrapsAround(),
                                   ", since the device holds 0 to ", kByteLimit}));
  if (std::string above = ssid ? SsidAboveLimit(value % kWrap) : ""; !above.empty())
    warning.steps.push_back((warning.steps.empty() ? "" : std::to_string(value % kWrap) + " ") +
                            above);
  return warning.Finish(std::to_string(value % kWrap) + " is used");
}

std::string CallWarning(Warning& warning, const TextLine& upper, const char* ssid_field) {
  if (upper.empty()) return warning.field + " is empty; " + SpacesUsed();
  TextLine call = upper.substr(0, kCallLength);
  NoteTooLong(warning, upper, kCallLength);
  NoteOddBytes(warning, call, upper, kCallLength);
  NoteAx25Call(warning, upper, call, ssid_field);
  call.resize(kCallLength, ' ');
  return warning.Finish(QuotedAsWritten(call) + " is used");
}

std::string TextWarning(Warning& warning, const TextLine& upper) {
  NoteTooLong(warning, upper, kValueLimit);
  TextLine used = upper.substr(0, kValueLimit);
  NoteOddBytes(warning, used, upper, kValueLimit);
  return warning.Finish(QuotedAsWritten(used) + " is used");
}

std::string FirstDigitWarning(Warning& warning, const TextLine& upper) {
  if (upper.empty()) return "";
  if (!IsDigit(upper[0])) {
    warning.steps.push_back("does not begin with a digit");
    return warning.Finish("0 is used");
  }
  if (upper.size() > 1)
    warning.steps.push_back("has more than one character, and only the first is read");
  return warning.Finish(std::string(1, upper[0]) + " is used");
}

}  // namespace

std::string Ax25UnfitCharacters(const TextLine& call) {
  TextLine checked = call.substr(0, call.find_last_not_of(' ') + 1);  // the padding
  std::vector<std::string> others;
  bool beyond_ascii = false;
  for (char c : checked) {
    bool fits = (c >= 'A' && c <= 'Z') || IsDigit(c);
    if (static_cast<unsigned char>(c) >= 128) {
      beyond_ascii = true;
    } else if (!fits && std::find(others.begin(), others.end(),
                                  QuotedAsWritten(std::string(1, c))) == others.end()) {
      others.push_back(QuotedAsWritten(std::string(1, c)));
    }
  }
  if (beyond_ascii) others.push_back("characters that are not ASCII");
  return others.empty() ? "" : JoinedWithAnd(others) + kAx25CallRule;
}

std::string SsidAboveLimit(unsigned ssid) {
  if (ssid <= kHighestSsid) return "";
  return Words({"is more than ", kHighestSsid,
                ", the highest SSID that an AX.25 address holds in its four bits"});
}

ValueWarning ParameterLineWarning(size_t number, const LineValue& value, bool cut) {
  const TextLine& shown = value.written;
  const TextLine& upper = value.upper;
  // A summed field's lines each give one value of it.
  Warning warning{FieldOf(number), shown, {}};
  const ParameterLine* parameter_line = ParameterLineOf(number);
  if (parameter_line == nullptr) return {};
  if (parameter_line->weight != 0) warning.field += " value";
  ValueUse use = UseOf(number);
  // The file format keeps 255 bytes of a line, blanks included: a value
  // after too many blanks is not read.
  if (cut && shown.empty()) {
    std::string used = use == ValueUse::kCall   ? SpacesUsed()
                       : use == ValueUse::kText ? "\"\" is used"
                                                : "0 is used";
    return {Words({warning.field, " is empty, because the line is cut at ", kParameterLineLimit,
                   " bytes before its value; ", used}),
            use != ValueUse::kText};
  }
  bool ssid = parameter_line->field == Field::kSourceSsid ||
              parameter_line->field == Field::kDestinationSsid;
  // A number or a call that is not read as written blocks its use; a text
  // does not, nor does an empty call, which is a value not given.
  switch (use) {
    case ValueUse::kCall:
      return {CallWarning(warning, upper, FieldOf(number + 1)), !upper.empty()};
    case ValueUse::kShortNumber:
      return {NumberWarning(warning, upper, kShortNumberLength, ssid), true};
    case ValueUse::kWholeNumber:
      return {NumberWarning(warning, upper, kValueLimit, ssid), true};
    case ValueUse::kText:
      return {TextWarning(warning, upper), false};
    case ValueUse::kFirstDigit:
      return {FirstDigitWarning(warning, upper), true};
    case ValueUse::kNothing:
      break;
  }
  return {};
}

std::string LookAlikeLineWarning(const TextLine& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == 0 || first == TextLine::npos || line[first] != kParameterMarker) return "";
  return Words({"this is not a parameter line, because ", kMarkerInQuotes,
                " is not its first character; the line is skipped"});
}

ValueWarning SumWarning(Field field, unsigned sum) {
  if (sum <= kByteLimit) return {};
  const char* name = FieldInfoOf(field).field_name;
  std::vector<std::string> weights;
  bool all_one = true;
  for (const ParameterLine& line : LinesOf(field)) {
    weights.push_back(std::to_string(line.weight));
    all_one = all_one && line.weight == 1;
  }
  // "the six Flags values", or with their weights where they differ.
  std::string values = std::string(name) + " values";
  if (all_one) {
    values = CountWord(weights.size()) + " " + values;
  } else {
    values += " weighted " + JoinedWithAnd(weights);
  }
  return {Words({"the ", values, " add up to ", sum, ", which ", WrapsAround(), "; ", name, " ",
                 sum % kWrap, " is used"}),
          true};
}

std::string TooManyLinesReason(size_t count) {
  return Words({"the file holds ", count, " parameter lines and ", kParameterLineCount,
                " are needed; this is the ", Ordinal(kParameterLineCount + 1)});
}

std::string TooFewLinesReason(size_t count, size_t first_line, size_t last_line) {
  std::string where = count == 1 ? "on line " + std::to_string(first_line)
                                 : "from line " + std::to_string(first_line) + " to line " +
                                       std::to_string(last_line);
  return Words({"the file holds ", count, " parameter line", count == 1 ? "" : "s", ", ", where,
                ", and ", kParameterLineCount, " are needed"});
}

std::string NoParameterLinesReason() {
  return Words({"the file holds no parameter lines (lines beginning with ", kMarkerInQuotes,
                "), and ", kParameterLineCount, " are needed"});
}

std::string InvalidUtf16Reason() {
  return "the file is UTF-16 text, and this line holds code units that are not valid UTF-16";
}

std::string CtrlZWarning(size_t line, const CtrlZTail& tail) {
  return CtrlZAtLineText(line, "the file", tail, "read");
}

}  // namespace vold
