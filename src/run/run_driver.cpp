#include "run/run_driver.h"

#include <cerrno>
#include <new>

#include "image/image_batch.h"
#include "image/image_capture.h"
#include "image/image_extract.h"
#include "image/image_inspect.h"
#include "image/image_write.h"
#include "image/patch_layout.h"
#include "params/parameter_check.h"
#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/guidance.h"
#include "run/text_files.h"
#include "run/usage.h"

namespace vold {
namespace {

// What the first argument asks for.
enum class Command { kPatch, kHelp, kVersion, kInspect, kCheck, kExtract, kBatch, kTable };

// The browser page is one file that must stay small: it runs batches for
// its table of devices, and has no use for --table, which reads images
// back into a table on standard output.
#ifdef __EMSCRIPTEN__
constexpr bool kTableCommand = false;
#else
constexpr bool kTableCommand = true;
#endif

// "/?" cannot name a Windows file, so there it asks for help; elsewhere it
// stays a parameter file name.
Command CommandOf(const CommandLine& line, platform::CommandLineStyle style) {
  if (line.arguments.empty() || !line.MayBeOption(0)) return Command::kPatch;
  const std::string& first = line.arguments[0];
  if (first == "--help" || first == "-h") return Command::kHelp;
  if (first == "/?" && style == platform::CommandLineStyle::kWindows) return Command::kHelp;
  if (first == "--version") return Command::kVersion;
  if (first == "--inspect") return Command::kInspect;
  if (first == "--check") return Command::kCheck;
  if (first == "--extract") return Command::kExtract;
  if (first == "--batch") return Command::kBatch;
  if (kTableCommand && first == "--table") return Command::kTable;
  return Command::kPatch;
}

constexpr char kBatchForm[] = "vold_krt --batch TABLE SOURCE_IMAGE PARAMETER_FILE";

void RunStages(RunState& state) {
  state.ContinueRun = true;
  ReadParameters(state);
  if (!state.ContinueRun) return;
  CaptureImageLines(state);
  PatchImageLines(state);
  WriteTargetImage(state);
}

// The names of a normal run, or the image that an option names second.
void ParseNames(RunState& state, const CommandLine& line) {
  const std::vector<std::string>& arguments = line.arguments;
  auto named = [&](size_t i) { return i < arguments.size() && !arguments[i].empty(); };
  state.ParameterFileName = "Options.txt";
  state.SourceImageName = "VoldPack.hex";
  state.TargetImageName = "Vold_KRT.hex";
  state.ShowParameters = named(0) && arguments[0] == "/v" && line.MayBeOption(0);
  state.Given = NamesGiven{};
  state.Given.parameter_file_by_default = !named(0) || state.ShowParameters;
  state.Given.source_image_by_default = !named(1);
  state.Given.target_image_by_default = !named(2);
  if (!state.Given.parameter_file_by_default) state.ParameterFileName = arguments[0];
  if (named(1)) state.SourceImageName = arguments[1];
  if (named(2)) state.TargetImageName = arguments[2];
}

// A normal run or an inspection, each ended by the closing line. The image
// to inspect is named second, where a normal run names its source.
void RunOnFiles(const CommandLine& line, Command command, DiagnosticSink& sink,
                const RunEndObserver& ended) {
  RunState state;
  state.Diagnostics = &sink;
  ParseNames(state, line);
  if (command == Command::kInspect) {
    state.Given.command = "--inspect";
    state.Given.form = "vold_krt --inspect IMAGE";
    state.Given.image = "image";
    HintAtArguments(&sink, line, 2, "--inspect");
    InspectImage(state);
  } else {
    HintAtArguments(&sink, line, 3, "");
    TellInterruptionsOf(state.TargetImageName);
    RunStages(state);
  }
  if (ended) ended(state);
  WriteLine(ConsoleOf(&sink), kVersionLine, " end.");
}

// A check of the parameter file named second (default Options.txt). Its
// status also tells whether the file gave a warning.
int RunCheck(const CommandLine& line, DiagnosticSink& sink) {
  RunState state;
  state.Diagnostics = &sink;
  ParseNames(state, {});
  state.Given.command = "--check";
  state.Given.form = "vold_krt --check PARAMETER_FILE";
  if (line.arguments.size() > 1 && !line.arguments[1].empty()) {
    state.ParameterFileName = line.arguments[1];
    state.Given.parameter_file_by_default = false;
  }
  HintAtArguments(&sink, line, 2, "--check");
  return CheckParameters(state) ? 0 : 1;
}

// The parameter file of the image named second goes to the file named
// third, or else to standard output, alone: every console line of the
// command goes to standard error.
int RunExtract(const CommandLine& line, DiagnosticSink& sink) {
  sink.console = &StandardError();
  RunState state;
  state.Diagnostics = &sink;
  ParseNames(state, line);
  state.Given.command = "--extract";
  state.Given.form = "vold_krt --extract IMAGE PARAMETER_FILE";
  state.Given.image = "image";
  HintAtArguments(&sink, line, 3, "--extract");
  std::string file;
  if (!ExtractParameterFile(state, file)) return 1;
  if (line.arguments.size() > 2 && !line.arguments[2].empty())
    return WriteExtractedFile(state, line.arguments[2], file) ? 0 : 1;
  Write(StandardOutput(), file);
  return 0;
}

// One image for each row of the table named second, from the source image
// named third (default VoldPack.hex) and, for the fields the table has no
// column for, the parameter file named fourth (default Options.txt).
int RunBatch(const CommandLine& line, DiagnosticSink& sink) {
  const std::vector<std::string>& arguments = line.arguments;
  auto named = [&](size_t i) { return i < arguments.size() && !arguments[i].empty(); };
  if (!named(1)) {
    ErrorMessage(&sink, "--batch needs the table to read: ", kBatchForm);
    return 1;
  }
  RunState state;
  state.Diagnostics = &sink;
  ParseNames(state, {});
  state.Given.command = "--batch";
  state.Given.form = kBatchForm;
  state.Given.source_image_by_default = !named(2);
  state.Given.parameter_file_by_default = !named(3);
  if (named(2)) state.SourceImageName = arguments[2];
  if (named(3)) state.ParameterFileName = arguments[3];
  HintAtArguments(&sink, line, 4, "--batch");
  WriteBatch(state, arguments[1]);
  WriteLine(ConsoleOf(&sink), kVersionLine, " end.");
  return sink.error_line_written ? 1 : 0;
}

// The table of what each image named after the option holds (default
// VoldPack.hex) goes to standard output, alone: every console line of the
// command goes to standard error.
int RunTable(const CommandLine& line, DiagnosticSink& sink) {
  sink.console = &StandardError();
  RunState state;
  state.Diagnostics = &sink;
  ParseNames(state, {});
  state.Given.command = "--table";
  state.Given.form = "vold_krt --table IMAGE...";
  state.Given.image = "image";
  std::vector<TextLine> images(line.arguments.begin() + 1, line.arguments.end());
  state.Given.source_image_by_default = images.empty();
  if (images.empty()) images.push_back(state.SourceImageName);
  HintAtArguments(&sink, line, line.arguments.size(), "--table");
  std::string table;
  bool all = TableOfImages(state, images, table);
  Write(StandardOutput(), table);
  return all ? 0 : 1;
}

}  // namespace

int RunDriver(const std::vector<std::string>& arguments, platform::CommandLineStyle style) {
  DiagnosticSink sink;
  return RunDriver(arguments, sink, style);
}

int RunDriver(const std::vector<std::string>& arguments, DiagnosticSink& sink,
              platform::CommandLineStyle style, const RunEndObserver& ended) {
  StandardOutput();  // its buffer, made while memory is surely there
  int status = 0;
  try {
    const CommandLine line = ReadCommandLine(arguments);
    switch (Command command = CommandOf(line, style)) {
      case Command::kHelp:
        WriteUsage(style);
        break;
      case Command::kVersion:
        WriteLine(StandardOutput(), kVersionLine);
        break;
      case Command::kInspect:
      case Command::kPatch:
        RunOnFiles(line, command, sink, ended);
        status = sink.error_line_written ? 1 : 0;
        break;
      case Command::kCheck:
        status = RunCheck(line, sink);
        break;
      case Command::kExtract:
        status = RunExtract(line, sink);
        break;
      case Command::kBatch:
        status = RunBatch(line, sink);
        break;
      case Command::kTable:
        if (kTableCommand) status = RunTable(line, sink);
        break;
    }
  } catch (const RuntimeFailure& failure) {
    WriteRuntimeFailure(failure, ConsoleOf(&sink));
    status = failure.error;
  } catch (const std::bad_alloc&) {
    // Unwinding has removed any temporary file, as for any runtime error.
    const RuntimeFailure failure{ENOMEM, "Allocate"};
    WriteRuntimeFailure(failure, ConsoleOf(&sink));
    status = failure.error;
  }
  return status;
}

}  // namespace vold
