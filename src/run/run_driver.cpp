#include "run/run_driver.h"

#include <cerrno>
#include <new>

#include "image/image_capture.h"
#include "image/image_extract.h"
#include "image/image_inspect.h"
#include "image/image_write.h"
#include "image/patch_layout.h"
#include "params/parameter_check.h"
#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/messages.h"
#include "run/text_files.h"
#include "run/usage.h"

namespace vold {
namespace {

// What the first argument asks for.
enum class Command { kPatch, kHelp, kVersion, kInspect, kCheck, kExtract };

// "/?" cannot name a Windows file, so there it asks for help; elsewhere it
// stays a parameter file name.
Command CommandOf(const std::vector<std::string>& arguments, platform::CommandLineStyle style) {
  if (arguments.empty()) return Command::kPatch;
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") return Command::kHelp;
  if (first == "/?" && style == platform::CommandLineStyle::kWindows) return Command::kHelp;
  if (first == "--version") return Command::kVersion;
  if (first == "--inspect") return Command::kInspect;
  if (first == "--check") return Command::kCheck;
  if (first == "--extract") return Command::kExtract;
  return Command::kPatch;
}

void RunStages(RunState& state) {
  state.ContinueRun = true;
  ReadParameters(state);
  if (!state.ContinueRun) return;
  CaptureImageLines(state);
  PatchImageLines(state);
  WriteTargetImage(state);
}

// A normal run or an inspection, each ended by the closing line. The image
// to inspect is named second, where a normal run names its source.
void RunOnFiles(const std::vector<std::string>& arguments, Command command) {
  RunState state;
  ParseCommandLine(state, arguments);
  if (command == Command::kInspect) {
    InspectImage(state);
  } else {
    RunStages(state);
  }
  WriteLine(Console(), kVersionLine, " end.");
}

// A check of the parameter file named second (default Options.txt). Its
// status also tells whether the file gave a warning.
int RunCheck(const std::vector<std::string>& arguments) {
  RunState state;
  ParseCommandLine(state, {});
  if (arguments.size() > 1 && !arguments[1].empty()) state.ParameterFileName = arguments[1];
  return CheckParameters(state) ? 0 : 1;
}

// The parameter file of the image named second goes to standard output,
// alone: every console line of the command goes to standard error.
int RunExtract(const std::vector<std::string>& arguments) {
  SendConsoleToStandardError(true);
  RunState state;
  ParseCommandLine(state, arguments);
  std::string file;
  if (!ExtractParameterFile(state, file)) return 1;
  Write(StandardOutput(), file);
  return 0;
}

}  // namespace

void ParseCommandLine(RunState& state, const std::vector<std::string>& arguments) {
  state.ParameterFileName = "Options.txt";
  state.SourceImageName = "VoldPack.hex";
  state.TargetImageName = "Vold_KRT.hex";
  state.ShowParameters = false;
  if (arguments.empty()) return;
  if (arguments[0] == "/v") {
    state.ShowParameters = true;
  } else if (!arguments[0].empty()) {
    state.ParameterFileName = arguments[0];
  }
  if (arguments.size() > 1 && !arguments[1].empty()) state.SourceImageName = arguments[1];
  if (arguments.size() > 2 && !arguments[2].empty()) state.TargetImageName = arguments[2];
}

int RunDriver(const std::vector<std::string>& arguments, platform::CommandLineStyle style) {
  Console();  // its buffer, made while memory is surely there
  ForgetErrorLines();
  ForgetDiagnostics();
  SendDiagnosticsToConsole(false);
  SendConsoleToStandardError(false);
  int status = 0;
  try {
    switch (Command command = CommandOf(arguments, style)) {
      case Command::kHelp:
        WriteUsage(style);
        break;
      case Command::kVersion:
        WriteLine(Console(), kVersionLine);
        break;
      case Command::kInspect:
      case Command::kPatch:
        RunOnFiles(arguments, command);
        status = ErrorLineWritten() ? 1 : 0;
        break;
      case Command::kCheck:
        status = RunCheck(arguments);
        break;
      case Command::kExtract:
        status = RunExtract(arguments);
        break;
    }
  } catch (const RuntimeFailure& failure) {
    WriteRuntimeFailure(failure);
    status = failure.error;
  } catch (const std::bad_alloc&) {
    // Unwinding has removed any temporary file, as for any runtime error.
    const RuntimeFailure failure{ENOMEM, "Allocate"};
    WriteRuntimeFailure(failure);
    status = failure.error;
  }
  SendDiagnosticsToConsole(false);
  SendConsoleToStandardError(false);
  return status;
}

}  // namespace vold
