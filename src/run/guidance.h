// Hints for the first mistakes a user makes on the command line: an
// argument that looks like an option and is none (or is one, in a later
// place), names past the last place a command has, a default file that is
// missing, and a file of the other kind where the command reads one. They go to
// standard error, as hints that only make sense in a terminal, and change
// nothing else: standard output and the exit status stay as without them.
//
// "--" ends the options, as in other command-line tools: it is left out
// before the places are counted, and an argument after it is a name even
// when it reads "/v" or begins with "-".
#ifndef VOLD_KRT_RUN_GUIDANCE_H_
#define VOLD_KRT_RUN_GUIDANCE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "run/diagnostics.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

struct CommandLine {
  std::vector<std::string> arguments;  // without the "--"
  size_t names_from = 0;               // arguments from here on are names only
  bool MayBeOption(size_t i) const { return i < names_from; }
};

CommandLine ReadCommandLine(const std::vector<std::string>& raw);

// The hints about the arguments of a command that takes `places`
// arguments, its option included, and is written `command` ("--check"; ""
// for a normal run): for each that begins with "-", is no option and names
// no file, and for each past the last place. Given before any stage runs,
// so that they stand above what the run then does.
void HintAtArguments(DiagnosticSink* sink, const CommandLine& line, size_t places,
                     const std::string& command);

enum class FileKind { kParameterFile, kImage };

// Reports `reason`, why the run refuses the file it read as the other kind,
// which is `found`, with the words and hints that fit the command typed:
// where the file goes on the command line, or which command reads it.
void ReportFileOfOtherKind(const RunState& state, FileKind found, NamedText reason);

// The hint after the reason for the missing file `name` when it is the
// default `what` ("parameter file") that the command line did not name.
void HintAtMissingDefault(const RunState& state, const TextLine& name, const char* what,
                          const platform::Error& error);

}  // namespace vold

#endif  // VOLD_KRT_RUN_GUIDANCE_H_
