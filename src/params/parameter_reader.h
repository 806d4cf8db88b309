// The parameter file reader: turns the sixteen positional ">" lines of the
// parameter file into the ParameterSet and decides whether the run goes on.
//
// Values are never rejected: a value without digits gives 0, a long value is
// cut, numbers wrap modulo 256. Only a missing file or a count of parameter
// lines other than 16 stops the run. Each value the reader changes (beyond
// upper-casing and trimming) or partly ignores gets a warning, and a missing
// file or a wrong count gets its reason, as diagnostics beside the console
// lines; they change nothing else.
//
// A UTF-8 byte order mark at the very start of the file is passed over.
#ifndef VOLD_KRT_PARAMS_PARAMETER_READER_H_
#define VOLD_KRT_PARAMS_PARAMETER_READER_H_

#include <cstddef>
#include <functional>

#include "params/parameter_format.h"
#include "params/parameter_lines.h"
#include "run/run_state.h"

namespace vold {

// The value of a parameter line, through the reader's steps, each taken
// once for the reader, its warning and the check.
struct LineValue {
  TextLine written;  // the text after ">", trimmed of spaces
  TextLine upper;    // `written` upper-cased
  TextLine used;     // `upper` cut to 9 characters: what sets the field
};
LineValue ValueOfLine(const TextLine& line);

// What a line of a summed field (Flags, Flags2) adds to its field before
// the sum wraps around at 256, `used` being its LineValue::used; 0 for the
// other lines.
unsigned AddendOf(size_t number, const TextLine& used);

// Called for each parameter line once it has been applied, before its
// warning: the line's number in the file (from 1), its number among the
// parameter lines (from 1), the line itself, ">" included, and its value.
using ParameterLineObserver =
    std::function<void(const RunState& state, size_t file_line, size_t number, const TextLine& line,
                       const LineValue& value)>;

// Reads ParameterFileName into Parameters, prints its progress or error
// line, clears ContinueRun on a missing file or a wrong count, and lists the
// parameters when ShowParameters is set and the file opened.
void ReadParameters(RunState& state, const ParameterLineObserver& observe = nullptr);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_READER_H_
