#include "run/run_driver.h"

#include <cstdio>

#include "image/image_capture.h"
#include "image/image_inspect.h"
#include "image/image_write.h"
#include "image/patch_layout.h"
#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/messages.h"
#include "run/text_files.h"
#include "run/usage.h"

namespace vold {
namespace {

const char kClosingLine[] = "Vold_KRT v2.2 end.";

// What the first argument asks for.
enum class Command { kPatch, kHelp, kVersion, kInspect };

// "/?" cannot name a Windows file, so there it asks for help; elsewhere it
// stays a parameter file name.
Command CommandOf(const std::vector<std::string>& arguments, platform::CommandLineStyle style) {
  if (arguments.empty()) return Command::kPatch;
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") return Command::kHelp;
  if (first == "/?" && style == platform::CommandLineStyle::kWindows) return Command::kHelp;
  if (first == "--version") return Command::kVersion;
  if (first == "--inspect") return Command::kInspect;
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
  WriteLine(Console(), kClosingLine);
}

// The console itself may be what failed, so nothing here may throw.
void ReportRuntimeFailure(const RuntimeFailure& failure) {
  TextWriter& console = Console();
  try {
    internal::Flush(console, "WriteLine");
  } catch (const RuntimeFailure&) {
    console.used = 0;
  }
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.", failure.error, failure.operation);
  try {
    WriteLine(console, line);
  } catch (const RuntimeFailure&) {
    console.used = 0;
  }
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
  ForgetErrorLines();
  ForgetDiagnostics();
  SendDiagnosticsToConsole(false);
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
        break;
    }
  } catch (const RuntimeFailure& failure) {
    ReportRuntimeFailure(failure);
    return failure.error;
  }
  return ErrorLineWritten() ? 1 : 0;
}

}  // namespace vold
