// What each of the sixteen parameter lines means, in one table: the field it
// sets, the part of its value that is read, how it is weighted into a sum,
// and the texts that show it to people. Beside it, the table of the fields:
// each field's name, where it lies in a ParameterSet, and the one way to
// read and set it. The reader, its warnings, the check, the writer, the
// listing, the patch layout and the browser page all read the tables, so
// that a change to what a line or a field means is made here alone.
#ifndef VOLD_KRT_PARAMS_PARAMETER_LINES_H_
#define VOLD_KRT_PARAMS_PARAMETER_LINES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "params/parameter_format.h"
#include "run/run_state.h"

namespace vold {

// A field of ParameterSet, in the order of its first parameter line.
enum class Field {
  kSourceCall,
  kSourceSsid,
  kDestinationCall,
  kDestinationSsid,
  kFlags,
  kSuspendTime,
  kMessageToCall,
  kObjectName,
  kFlags2,  // the last: a field added after it moves kFieldCount
};
constexpr size_t kFieldCount = static_cast<size_t>(Field::kFlags2) + 1;

// What a field holds, which decides how it is shown, compared and written.
enum class FieldKind {
  kNumber,  // one byte
  kCall,    // kCallLength characters, none until it is set
  kText,    // the ten bytes of a TextBytes
};

// Where a field lies in a ParameterSet: the one member of the type its
// kind gives; the other two are null.
struct FieldMember {
  uint8_t ParameterSet::*number = nullptr;
  TextLine ParameterSet::*call = nullptr;
  TextBytes ParameterSet::*text = nullptr;
};

struct ParameterField {
  Field field;
  // "SourceCall": as warnings, the check, the listing and the columns of a
  // table of devices name it.
  const char* field_name;
  FieldMember member;
  // Whether the reader sets it to 0 before it reads a file. The others
  // keep what they held until their line sets them.
  bool cleared_before_reading;
};

// The fields in the order of Field.
extern const ParameterField kParameterFields[kFieldCount];

const ParameterField& FieldInfoOf(Field field);
// The field whose field_name is `name`, exactly; nullptr for none.
const ParameterField* FieldNamed(std::string_view name);
FieldKind KindOf(Field field);
// How many bytes `field` holds: 1, kCallLength or the ten of a TextBytes.
size_t FieldSize(Field field);
// The bytes `field` holds in `parameters`, as the image holds them: a
// number's one byte, a call's six characters (none while it was never set),
// a text's ten bytes.
std::string FieldBytes(const ParameterSet& parameters, Field field);
// Sets `field` to `bytes`; false, changing nothing, unless they are
// FieldSize(field) bytes.
bool SetFieldBytes(ParameterSet& parameters, Field field, std::string_view bytes);
// The byte of a kNumber field.
uint8_t FieldNumber(const ParameterSet& parameters, Field field);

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
  ValueUse use;
  // A line of a summed field adds its number times `weight` to the field
  // (the sum wraps at 256); 0 for a line that sets its field alone.
  unsigned weight;
  const char* subject;  // what it sets, which begins its comment (CommentOf)
  const char* label;    // the page's label of the field; no commas, as the page lists them
};

extern const ParameterLine kParameterLines[kParameterLineCount];

// The line `number` (from 1); nullptr for lines 17 and later.
const ParameterLine* ParameterLineOf(size_t number);
ValueUse UseOf(size_t number);
// The comment the writer puts above line `number`, and the page's note on
// what is read of its value, in words built from the table and the
// format's limits; "" for lines 17 and later.
std::string CommentOf(size_t number);
std::string RuleOf(size_t number);
// The field name of line `number`; "" for lines 17 and later.
const char* FieldOf(size_t number);
// The lines that set `field`, which follow one another in the file.
std::span<const ParameterLine> LinesOf(Field field);
// Whether the lines of `field` are summed into it, each with its weight.
bool IsSummed(Field field);
// Whether line `number` is the last of the lines summed into its field.
bool EndsSum(size_t number);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_LINES_H_
