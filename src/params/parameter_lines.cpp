#include "params/parameter_lines.h"

#include <iterator>

namespace vold {
namespace {

constexpr char kCallRule[] = "first 6 characters, padded with spaces";
constexpr char kShortNumberRule[] = "the digits at the end of the first 2 characters";
constexpr char kAddedRule[] = "as line 5, added to it";
constexpr char kTextRule[] = "up to 9 characters; the rest of its 10 bytes are 0";

}  // namespace

// clang-format off
constexpr ParameterLine kParameterLines[kParameterLineCount] = {
    {Field::kSourceCall, ValueUse::kCall, 0,
     "Source call", "Source call", kCallRule},
    {Field::kSourceSsid, ValueUse::kShortNumber, 0,
     "Source SSID", "Source SSID", kShortNumberRule},
    {Field::kDestinationCall, ValueUse::kCall, 0,
     "Destination call", "Destination call", kCallRule},
    {Field::kDestinationSsid, ValueUse::kShortNumber, 0,
     "Destination SSID", "Destination SSID", kShortNumberRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 1 of 6 (the six lines are summed)", "Flags, 1st", kShortNumberRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 2 of 6", "Flags, 2nd", kAddedRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 3 of 6", "Flags, 3rd", kAddedRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 4 of 6", "Flags, 4th", kAddedRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 5 of 6", "Flags, 5th", kAddedRule},
    {Field::kFlags, ValueUse::kShortNumber, 1,
     "Flags, line 6 of 6", "Flags, 6th", "as line 5, added to it; the sum wraps at 256"},
    {Field::kSuspendTime, ValueUse::kWholeNumber, 0,
     "Suspend time", "Suspend time", "the digits at the end of the value; wraps at 256"},
    {Field::kMessageToCall, ValueUse::kText, 0,
     "Message to call (9 characters at most)", "Message to call", kTextRule},
    {Field::kObjectName, ValueUse::kText, 0,
     "Object name (9 characters at most)", "Object name", kTextRule},
    {Field::kFlags2, ValueUse::kFirstDigit, 1,
     "Flags2: a digit weighted 1", "Flags 2, weight 1", "first character, a digit, weighted 1"},
    {Field::kFlags2, ValueUse::kFirstDigit, 64,
     "Flags2: a digit weighted 64", "Flags 2, weight 64", "first character, a digit, weighted 64"},
    {Field::kFlags2, ValueUse::kFirstDigit, 128,
     "Flags2: a digit weighted 128", "Flags 2, weight 128",
     "first character, a digit, weighted 128"},
};
// clang-format on

constexpr ParameterField kParameterFields[kFieldCount] = {
    {Field::kSourceCall, "SourceCall", &ParameterSet::SourceCall, false},
    {Field::kSourceSsid, "SourceSsid", &ParameterSet::SourceSsid, true},
    {Field::kDestinationCall, "DestinationCall", &ParameterSet::DestinationCall, false},
    {Field::kDestinationSsid, "DestinationSsid", &ParameterSet::DestinationSsid, true},
    {Field::kFlags, "Flags", &ParameterSet::Flags, true},
    {Field::kSuspendTime, "SuspendTime", &ParameterSet::SuspendTime, false},
    {Field::kMessageToCall, "MessageToCall", &ParameterSet::MessageToCall, true},
    {Field::kObjectName, "ObjectName", &ParameterSet::ObjectName, true},
    {Field::kFlags2, "Flags2", &ParameterSet::Flags2, true},
};

namespace {

// A field missing from the table, or out of its place, is found here; so
// is a line of a field away from the field's other lines.
constexpr bool FieldsInOrder() {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (kParameterFields[i].field != static_cast<Field>(i)) return false;
  return true;
}
static_assert(FieldsInOrder(), "kParameterFields holds every Field, in the order of Field");

constexpr bool LinesOfAFieldTogether() {
  for (size_t i = 0; i < kParameterLineCount; ++i)
    for (size_t j = i + 1; j < kParameterLineCount; ++j)
      if (kParameterLines[j].field == kParameterLines[i].field &&
          kParameterLines[j - 1].field != kParameterLines[i].field)
        return false;
  return true;
}
static_assert(LinesOfAFieldTogether(), "the lines of a field follow one another");

constexpr FieldKind KindOfMember(uint8_t ParameterSet::*) {
  return FieldKind::kNumber;
}
constexpr FieldKind KindOfMember(TextLine ParameterSet::*) {
  return FieldKind::kCall;
}
constexpr FieldKind KindOfMember(TextBytes ParameterSet::*) {
  return FieldKind::kText;
}

std::string BytesOf(uint8_t number) {
  return std::string(1, static_cast<char>(number));
}
std::string BytesOf(const TextLine& call) {
  return call;
}
std::string BytesOf(const TextBytes& text) {
  return std::string(AsText(text));
}

void SetFrom(uint8_t& number, std::string_view bytes) {
  number = static_cast<uint8_t>(bytes[0]);
}
void SetFrom(TextLine& call, std::string_view bytes) {
  call.assign(bytes);
}
void SetFrom(TextBytes& text, std::string_view bytes) {
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(bytes[i]);
}

}  // namespace

const ParameterField& FieldInfoOf(Field field) {
  return kParameterFields[static_cast<size_t>(field)];
}

const ParameterField* FieldNamed(std::string_view name) {
  for (const ParameterField& field : kParameterFields)
    if (name == field.field_name) return &field;
  return nullptr;
}

FieldKind KindOf(Field field) {
  return std::visit([](auto member) { return KindOfMember(member); }, FieldInfoOf(field).member);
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

std::string FieldBytes(const ParameterSet& parameters, Field field) {
  return std::visit([&](auto member) { return BytesOf(parameters.*member); },
                    FieldInfoOf(field).member);
}

bool SetFieldBytes(ParameterSet& parameters, Field field, std::string_view bytes) {
  if (bytes.size() != FieldSize(field)) return false;
  std::visit([&](auto member) { SetFrom(parameters.*member, bytes); }, FieldInfoOf(field).member);
  return true;
}

uint8_t FieldNumber(const ParameterSet& parameters, Field field) {
  return static_cast<uint8_t>(FieldBytes(parameters, field)[0]);
}

const ParameterLine* ParameterLineOf(size_t number) {
  return number >= 1 && number <= kParameterLineCount ? &kParameterLines[number - 1] : nullptr;
}

ValueUse UseOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? line->use : ValueUse::kNothing;
}

const char* FieldOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? FieldInfoOf(line->field).field_name : "";
}

std::span<const ParameterLine> LinesOf(Field field) {
  const ParameterLine* first = std::begin(kParameterLines);
  while (first != std::end(kParameterLines) && first->field != field) ++first;
  const ParameterLine* end = first;
  while (end != std::end(kParameterLines) && end->field == field) ++end;
  return {first, end};
}

bool IsSummed(Field field) {
  std::span<const ParameterLine> lines = LinesOf(field);
  return !lines.empty() && lines.front().weight != 0;
}

bool EndsSum(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr && line->weight != 0 && line == &LinesOf(line->field).back();
}

}  // namespace vold
