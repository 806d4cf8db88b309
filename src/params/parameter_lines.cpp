#include "params/parameter_lines.h"

namespace vold {
namespace {

constexpr char kCallRule[] = "first 6 characters, padded with spaces";
constexpr char kShortNumberRule[] = "the digits at the end of the first 2 characters";
constexpr char kAddedRule[] = "as line 5, added to it";
constexpr char kTextRule[] = "up to 9 characters; the rest of its 10 bytes are 0";

}  // namespace

// clang-format off
const ParameterLine kParameterLines[kParameterLineCount] = {
    {Field::kSourceCall, "SourceCall", ValueUse::kCall, 0,
     "Source call", "Source call", kCallRule},
    {Field::kSourceSsid, "SourceSsid", ValueUse::kShortNumber, 0,
     "Source SSID", "Source SSID", kShortNumberRule},
    {Field::kDestinationCall, "DestinationCall", ValueUse::kCall, 0,
     "Destination call", "Destination call", kCallRule},
    {Field::kDestinationSsid, "DestinationSsid", ValueUse::kShortNumber, 0,
     "Destination SSID", "Destination SSID", kShortNumberRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 1 of 6 (the six lines are summed)", "Flags, 1st", kShortNumberRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 2 of 6", "Flags, 2nd", kAddedRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 3 of 6", "Flags, 3rd", kAddedRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 4 of 6", "Flags, 4th", kAddedRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 5 of 6", "Flags, 5th", kAddedRule},
    {Field::kFlags, "Flags", ValueUse::kShortNumber, 1,
     "Flags, line 6 of 6", "Flags, 6th", "as line 5, added to it; the sum wraps at 256"},
    {Field::kSuspendTime, "SuspendTime", ValueUse::kWholeNumber, 0,
     "Suspend time", "Suspend time", "the digits at the end of the value; wraps at 256"},
    {Field::kMessageToCall, "MessageToCall", ValueUse::kText, 0,
     "Message to call (9 characters at most)", "Message to call", kTextRule},
    {Field::kObjectName, "ObjectName", ValueUse::kText, 0,
     "Object name (9 characters at most)", "Object name", kTextRule},
    {Field::kFlags2, "Flags2", ValueUse::kFirstDigit, 1,
     "Flags2: a digit weighted 1", "Flags 2, weight 1", "first character, a digit, weighted 1"},
    {Field::kFlags2, "Flags2", ValueUse::kFirstDigit, 64,
     "Flags2: a digit weighted 64", "Flags 2, weight 64", "first character, a digit, weighted 64"},
    {Field::kFlags2, "Flags2", ValueUse::kFirstDigit, 128,
     "Flags2: a digit weighted 128", "Flags 2, weight 128",
     "first character, a digit, weighted 128"},
};
// clang-format on

const ParameterLine* ParameterLineOf(size_t number) {
  return number >= 1 && number <= kParameterLineCount ? &kParameterLines[number - 1] : nullptr;
}

ValueUse UseOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? line->use : ValueUse::kNothing;
}

const char* FieldOf(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  return line != nullptr ? line->field_name : "";
}

bool EndsSum(size_t number) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr || line->weight == 0) return false;
  const ParameterLine* next = ParameterLineOf(number + 1);
  return next == nullptr || next->field != line->field;
}

}  // namespace vold
