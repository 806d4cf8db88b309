// The program's entry: takes the command line into a RunState, runs the
// stages in their fixed order and ends with the closing line.
#ifndef VOLD_KRT_RUN_RUN_DRIVER_H_
#define VOLD_KRT_RUN_RUN_DRIVER_H_

#include <functional>
#include <string>
#include <vector>

#include "run/diagnostics.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

// Called with the state a normal run or an inspection ends with, before
// its closing line, by a caller that shows more of the run than its lines:
// the page shows the values of the image lines and the target's name.
using RunEndObserver = std::function<void(const RunState& ended)>;

// Runs the tool on the arguments after the program name, read by the
// command line conventions of `style`, and gives the exit status: 0 for a
// run without an error line, 1 after one, the error number after a runtime
// failure.
int RunDriver(const std::vector<std::string>& arguments,
              platform::CommandLineStyle style = platform::NativeCommandLineStyle());
// RunDriver with the run's diagnostics going to `sink`, which a caller that
// wants them as values (the page, a test) sets to keep them, and with
// `ended` told the state of a normal run or an inspection.
//
// The names such a run takes: the three file names from their defaults,
// then from the non-empty arguments, and ShowParameters. The first "--" is
// left out, and an argument after it is a name, never "/v". Arguments
// after the third are ignored.
int RunDriver(const std::vector<std::string>& arguments, DiagnosticSink& sink,
              platform::CommandLineStyle style = platform::NativeCommandLineStyle(),
              const RunEndObserver& ended = {});

}  // namespace vold

#endif  // VOLD_KRT_RUN_RUN_DRIVER_H_
