// The program's entry: takes the command line into a RunState, runs the
// stages in their fixed order and ends with the closing line.
#ifndef VOLD_KRT_RUN_RUN_DRIVER_H_
#define VOLD_KRT_RUN_RUN_DRIVER_H_

#include <string>
#include <vector>

#include "run/diagnostics.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

// Sets the three file names (defaults first, then the non-empty arguments)
// and ShowParameters. The first "--" is left out, and an argument after it
// is a name, never "/v". Arguments after the third are ignored.
void ParseCommandLine(RunState& state, const std::vector<std::string>& arguments);

// Runs the tool on the arguments after the program name, read by the
// command line conventions of `style`, and gives the exit status: 0 for a
// run without an error line, 1 after one, the error number after a runtime
// failure.
int RunDriver(const std::vector<std::string>& arguments,
              platform::CommandLineStyle style = platform::NativeCommandLineStyle());
// RunDriver with the run's diagnostics going to `sink`, which a caller that
// wants them as values (the page, a test) sets to keep them. With `ended`,
// a normal run or an inspection leaves there the state it ended with (its
// Diagnostics then point nowhere), for a caller that shows more of the
// run than its lines: the page shows the values of the image lines.
int RunDriver(const std::vector<std::string>& arguments, DiagnosticSink& sink,
              platform::CommandLineStyle style = platform::NativeCommandLineStyle(),
              RunState* ended = nullptr);

}  // namespace vold

#endif  // VOLD_KRT_RUN_RUN_DRIVER_H_
