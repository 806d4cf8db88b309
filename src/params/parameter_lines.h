// What each of the sixteen parameter lines means, in one table: the field it
// sets, the part of its value that is read, how it is weighted into a sum,
// and the texts that show it to people. The reader, its warnings, the
// check, the writer and the browser page all read the table, so that a
// change to what a line means is made here alone.
#ifndef VOLD_KRT_PARAMS_PARAMETER_LINES_H_
#define VOLD_KRT_PARAMS_PARAMETER_LINES_H_

#include <cstddef>

namespace vold {

constexpr size_t kParameterLineCount = 16;

// The ParameterSet field a line sets.
enum class Field {
  kSourceCall,
  kSourceSsid,
  kDestinationCall,
  kDestinationSsid,
  kFlags,
  kSuspendTime,
  kMessageToCall,
  kObjectName,
  kFlags2,
};
constexpr size_t kFieldCount = static_cast<size_t>(Field::kFlags2) + 1;

// The part of a line's value that is read, and how.
enum class ValueUse {
  kCall,         // cut to 6 characters, padded with spaces
  kShortNumber,  // the digits at the end of the first 2 characters
  kWholeNumber,  // the digits at the end of the value
  kText,         // the bytes of the value
  kFirstDigit,   // the first character, when it is a digit
  kNothing,      // lines 17 and later
};

struct ParameterLine {
  Field field;
  const char* field_name;  // "SourceCall", as warnings and the check name it
  ValueUse use;
  // A line of a summed field adds its number times `weight` to the field
  // (the sum wraps at 256); 0 for a line that sets its field alone.
  unsigned weight;
  const char* comment;  // the comment the writer puts above the line
  const char* label;    // the page's label of the field
  const char* rule;     // the page's note on what is read of it
};

extern const ParameterLine kParameterLines[kParameterLineCount];

// The line `number` (from 1); nullptr for lines 17 and later.
const ParameterLine* ParameterLineOf(size_t number);
ValueUse UseOf(size_t number);
// The field name of line `number`; "" for lines 17 and later.
const char* FieldOf(size_t number);
// Whether line `number` is the last of the lines summed into its field.
bool EndsSum(size_t number);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_LINES_H_
