/*
 * Two constant tables, one row per parameter line and one row per field, answer every question
 * asked here about a line or a field. A line number, counted from 1, leads to its row, the row to
 * a Field, and the Field, used as an index, to the member pointer through which a ParameterSet is
 * read or set. The lookups trust the order and shape of the tables, so static assertions check
 * both when the code is compiled. Nothing here changes after that, so the functions can be called
 * in any order.
 */
#include "params/parameter_lines.h"

#include <algorithm>
#include <iterator>

#include "params/text_helpers.h"

namespace vold {

// clang-format off
constexpr ParameterLine kParameterLines[kParameterLineCount] = {
    {Field::kSourceCall, ValueUse::kCall, 0,
     "Source call", "Source call"},
    {Field::kSourceSsid, ValueUse::kShortNumber, 0,
     "Source SSID", "Source SSID"},
    {Field::kDestinationCall, ValueUse::kCall, 0,
     "Destination call", "Destination call"},
    {Field::kDestinationSsid, ValueUse::kShortNumber, 0,
     "Destination SSID", "Destination SSID"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (1st)"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (2nd)"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (3rd)"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (4th)"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (5th)"},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags", "Flags (6th)"},
    {Field::kSuspendTime, ValueUse::kWholeNumber, 0,
     "Suspend time", "Suspend time"},
    {Field::kMessageToCall, ValueUse::kText, 0,
     "Message to call", "Message to call"},
    {Field::kObjectName, ValueUse::kText, 0,
     "Object name", "Object name"},
    {Field::kFlags2, ValueUse::kFirstDigit, 1,
     "Flags2", "Flags 2 (weight 1)"},
    {Field::kFlags2, ValueUse::kFirstDigit, 64,
     "Flags2", "Flags 2 (weight 64)"},
    {Field::kFlags2, ValueUse::kFirstDigit, 128,
     "Flags2", "Flags 2 (weight 128)"},
};
// clang-format on

constexpr ParameterField kParameterFields[kFieldCount] = {
    {Field::kSourceCall, "SourceCall", {.call = &ParameterSet::SourceCall}, false},
    {Field::kSourceSsid, "SourceSsid", {.number = &ParameterSet::SourceSsid}, true},
    {Field::kDestinationCall, "DestinationCall", {.call = &ParameterSet::DestinationCall}, false},
    {Field::kDestinationSsid, "DestinationSsid", {.number = &ParameterSet::DestinationSsid}, true},
    {Field::kFlags, "Flags", {.number = &ParameterSet::Flags}, true},
    {Field::kSuspendTime, "SuspendTime", {.number = &ParameterSet::SuspendTime}, false},
    {Field::kMessageToCall, "MessageToCall", {.text = &ParameterSet::MessageToCall}, true},
    {Field::kObjectName, "ObjectName", {.text = &ParameterSet::ObjectName}, true},
    {Field::kFlags2, "Flags2", {.number = &ParameterSet::Flags2}, true},
};

namespace {

// A field missing from the table, or out of its place, is found here; so
// is a line of a field away from the field's other lines.
constexpr bool FieldsInOrder() {
  // FieldInfoOf uses the enum value as an index without searching, so a row out of place would
  // give one field the name and member of another. A row left out leaves a zeroed one at the end,
  // which reads as kSourceCall and fails this comparison.
  for (size_t i = 0; i < kFieldCount; ++i)
    if (kParameterFields[i].field != static_cast<Field>(i)) return false;
  return true;
}
static_assert(FieldsInOrder(), "kParameterFields holds every Field, in the order of Field");

// Looks for a line whose field appeared earlier but not on the line just before it. If the sixth
// Flags line changed places with Suspend time, i = 4 and j = 10 would find Suspend time at j - 1
// and fail. LinesOf stops at the first row of another field, so a split field would lose its later
// lines, and with them the right places and the end of its sum.
constexpr bool LinesOfAFieldTogether() {
  for (size_t i = 0; i < kParameterLineCount; ++i)
    for (size_t j = i + 1; j < kParameterLineCount; ++j)
      if (kParameterLines[j].field == kParameterLines[i].field &&
          kParameterLines[j - 1].field != kParameterLines[i].field)
        return false;
  return true;
}
static_assert(LinesOfAFieldTogether(), "the lines of a field follow one another");

constexpr bool OneMemberEach() {
  for (const ParameterField& field : kParameterFields) {
    const FieldMember& m = field.member;
    // Each comparison counts as 0 or 1, so the sum is the number of members named. KindOf takes a
    // row without number or call for a text, and FieldBytes would then go through a null member
    // pointer.
    if ((m.number != nullptr) + (m.call != nullptr) + (m.text != nullptr) != 1) return false;
  }
  return true;
}
static_assert(OneMemberEach(), "each field names one member of ParameterSet");

}  // namespace

const ParameterField& FieldInfoOf(Field field) {
  return kParameterFields[static_cast<size_t>(field)];
}

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run.
const ParameterField* FieldNamed(std::string_view name) {
  for (const ParameterField& field : kParameterFields)
    if (name == field.field_name) return &field;
  return nullptr;
}

// The kind is not stored in the table: it follows from which member pointer is set.
FieldKind KindOf(Field field) {
  const FieldMember& member = FieldInfoOf(field).member;
  if (member.number != nullptr) return FieldKind::kNumber;
  return member.call != nullptr ? FieldKind::kCall : FieldKind::kText;
}

size_t FieldSize(Field field) {
  switch (KindOf(field)) {
    case FieldKind::kNumber:
      return 1;
    case FieldKind::kCall:
      return kCallLength;
    case FieldKind::kText:
      return TextBytes().size();
  }
  return 0;
}

// A number always gives one byte, so a value of 0 is a string holding one 0 byte, not an empty
// string.
std::string FieldBytes(const ParameterSet& parameters, Field field) {
  const FieldMember& member = FieldInfoOf(field).member;
  switch (KindOf(field)) {
    case FieldKind::kNumber:
      return std::string(1, static_cast<char>(parameters.*member.number));
    case FieldKind::kCall:
      return parameters.*member.call;
    case FieldKind::kText:
      break;
  }
  return std::string(AsText(parameters.*member.text));
}

bool SetFieldBytes(ParameterSet& parameters, Field field, std::string_view bytes) {
  // Checked before anything is written, so a refusal leaves the field as it was and bytes[0] below
  // exists. A call that was never set gives no bytes from FieldBytes, and those are refused here,
  // since a call needs six.
  if (bytes.size() != FieldSize(field)) return false;
  const FieldMember& member = FieldInfoOf(field).member;
  switch (KindOf(field)) {
    case FieldKind::kNumber:
      parameters.*member.number = static_cast<uint8_t>(bytes[0]);
      break;
    case FieldKind::kCall:
      (parameters.*member.call).assign(bytes);
      break;
    case FieldKind::kText: {
      // Copied a whole array's length, which the check above holds bytes to:
      // GCC 12 for 32-bit ARM cannot see that bound through the copy of a
      // string_view and warns of a write past the end.
      TextBytes& text = parameters.*member.text;
      std::copy_n(bytes.begin(), text.size(), text.begin());
    } break;
  }
  return true;
}

// Meant for a number field. The cast brings back values above 127, which a signed char would show
// as negative: the byte FF gives 255, not -1.
uint8_t FieldNumber(const ParameterSet& parameters, Field field) {
  return static_cast<uint8_t>(FieldBytes(parameters, field)[0]);
}

const ParameterLine* ParameterLineOf(size_t number) {
  // 0 is ruled out before the subtraction, which would otherwise wrap to a huge index.
  return number >= 1 && number <= kParameterLineCount ? &kParameterLines[number - 1] : nullptr;
}

ValueUse UseOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? line->use : ValueUse::kNothing;
}

namespace {

// Where line `number` stands among the lines of its field, from 1.
size_t PlaceInField(size_t number, const ParameterLine& line) {
  return number - static_cast<size_t>(LinesOf(line.field).data() - kParameterLines);
}

}  // namespace

std::string CommentOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr) return "";
  size_t lines = LinesOf(line->field).size();
  size_t place = PlaceInField(number, *line);
  switch (line->use) {
    case ValueUse::kText:
      return Words({line->subject, " (", kValueLimit, " characters at most)"});
    case ValueUse::kFirstDigit:
      return Words({line->subject, ": a digit weighted ", line->weight});
    case ValueUse::kShortNumber:
      if (line->weight == 0) break;
      return Words({line->subject, ", line ", place, " of ", lines,
                    place == 1 ? Words({" (the ", CountWord(lines), " lines are summed)"}) : ""});
    case ValueUse::kCall:
    case ValueUse::kWholeNumber:
    case ValueUse::kNothing:
      break;
  }
  return line->subject;
}

std::string RuleOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr) return "";
  size_t place = PlaceInField(number, *line);
  switch (line->use) {
    case ValueUse::kCall:
      return Words({"first ", kCallLength, " characters, padded with spaces"});
    case ValueUse::kShortNumber:
      if (line->weight == 0 || place == 1)
        return Words({"the digits at the end of the first ", kShortNumberLength, " characters"});
      return Words({"as line ", number - place + 1, ", added to it",
                    EndsSum(number) ? "; the sum wraps at " : "",
                    EndsSum(number) ? std::to_string(kByteLimit + 1) : ""});
    case ValueUse::kWholeNumber:
      return Words({"the digits at the end of the value; wraps at ", kByteLimit + 1});
    case ValueUse::kText:
      return Words(
          {"up to ", kValueLimit, " characters; the rest of its ", kTextLength, " bytes are 0"});
    case ValueUse::kFirstDigit:
      return Words({"first character, a digit, weighted ", line->weight});
    case ValueUse::kNothing:
      break;
  }
  return "";
}

const char* FieldOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? FieldInfoOf(line->field).field_name : "";
}

// The first loop finds where the field begins, the second where it stops, so Flags gives the rows
// at index 4 to 9. A field without lines would give an empty span.
std::span<const ParameterLine> LinesOf(Field field) {
  const ParameterLine* first = std::begin(kParameterLines);
  while (first != std::end(kParameterLines) && first->field != field) ++first;
  const ParameterLine* end = first;
  while (end != std::end(kParameterLines) && end->field == field) ++end;
  return {first, end};
}

bool IsSummed(Field field) {
  std::span<const ParameterLine> lines = LinesOf(field);
  // The first line speaks for all of them, so the lines of one field must either all have a weight
  // or all have 0.
  return !lines.empty() && lines.front().weight != 0;
}

bool EndsSum(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr && line->weight != 0 && line == &LinesOf(line->field).back();
}

}  // namespace vold
