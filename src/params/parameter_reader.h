// The parameter file reader: turns the sixteen positional ">" lines of the
// parameter file into the ParameterSet and decides whether the run goes on.
//
// Values are never rejected: a value without digits gives 0, a long value is
// cut, numbers wrap modulo 256. Only a missing file or a count of parameter
// lines other than 16 stops the run.
#ifndef VOLD_KRT_PARAMS_PARAMETER_READER_H_
#define VOLD_KRT_PARAMS_PARAMETER_READER_H_

#include <cstddef>

#include "run/run_state.h"

namespace vold {

constexpr size_t kParameterLineCount = 16;

// The value of a parameter line: without its leading ">", upper-cased,
// trimmed of spaces and cut to 9 characters.
TextLine ParameterValue(const TextLine& line);

// Applies the value of parameter line `number` (counted from 1) to
// `parameters`; numbers above 16 change nothing.
void ApplyParameter(ParameterSet& parameters, size_t number, const TextLine& value);

// Reads ParameterFileName into Parameters, prints its progress or error
// line, clears ContinueRun on a missing file or a wrong count, and lists the
// parameters when ShowParameters is set and the file opened.
void ReadParameters(RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_READER_H_
