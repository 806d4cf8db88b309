// The check of a parameter file: the file read exactly as a run reads it,
// with what each parameter line sets and every warning and error shown on
// the console, and nothing written. It is how a user previews a file.
#ifndef VOLD_KRT_PARAMS_PARAMETER_CHECK_H_
#define VOLD_KRT_PARAMS_PARAMETER_CHECK_H_

#include "run/run_state.h"

namespace vold {

// Reads ParameterFileName, printing for each parameter line "NAME:LINE: "
// and what the line sets ('parameter 1, SourceCall: "n0call" gives
// "N0CALL"'), the diagnostics in their places, then the listing. True when
// the file gave no warning and no error.
bool CheckParameters(RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_CHECK_H_
