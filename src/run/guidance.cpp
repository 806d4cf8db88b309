#include "run/guidance.h"

#include <cerrno>

#include "run/diagnostics.h"
#include "run/platform.h"

namespace vold {
namespace {

constexpr char kEndOfOptions[] = "--";
constexpr char kSeeHelp[] = " (see vold_krt --help)";

// The ways other tools ask for a listing, which /v gives here.
bool AsksForListing(const std::string& argument) {
  return argument == "-v" || argument == "--verbose" || argument == "--list" || argument == "/V";
}

// True only when nothing of that name exists: a directory, a FIFO or a file
// the user may not read is there all the same. Nothing waits for a writer.
bool NamesNothing(const std::string& name) {
  platform::Error error;
  int file = platform::OpenFileForReading(name, true, error);
  if (file != platform::kNoFile) {
    platform::CloseFile(file, error);
    return false;
  }
  return error.number == ENOENT;
}

void HintUnknownOption(DiagnosticSink* sink, const std::string& argument) {
  std::string text = ": no such option or file";
  if (AsksForListing(argument)) text += "; /v lists the parameters";
  ReportHint(sink, FileName{argument}, text, kSeeHelp);
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& raw) {
  CommandLine line;
  line.names_from = raw.size();
  for (const std::string& argument : raw) {
    if (argument == kEndOfOptions && line.names_from == raw.size()) {
      line.names_from = line.arguments.size();
      continue;
    }
    line.arguments.push_back(argument);
  }
  return line;
}

void HintAtArguments(DiagnosticSink* sink, const CommandLine& line, size_t places,
                     const std::string& command) {
  const std::vector<std::string>& arguments = line.arguments;
  size_t first_name = command.empty() ? 0 : 1;
  for (size_t i = first_name; i < arguments.size() && i < places; ++i) {
    const std::string& argument = arguments[i];
    if (!line.MayBeOption(i) || argument.empty()) continue;
    bool dashed = argument[0] == '-';
    bool listing = i == 0 && argument == "/V";
    if ((dashed || listing) && NamesNothing(argument)) HintUnknownOption(sink, argument);
  }
  for (size_t i = places; i < arguments.size(); ++i) {
    std::string text = ": ignored; ";
    if (command.empty()) {
      text += "the tool takes at most three names";
      if (arguments[0] == "/v" && line.MayBeOption(0))
        text += ", and /v takes the first place, so the parameter file is Options.txt";
    } else {
      size_t names = places - 1;
      text += command + " takes at most " + (names == 1 ? "one name" : "two names");
    }
    ReportHint(sink, FileName{arguments[i]}, text);
  }
}

void HintAtMissingDefault(const RunState& state, const TextLine& name, const char* what,
                          const platform::Error& error) {
  if (error.number != ENOENT) return;
  ReportHint(state.Diagnostics, FileName{name}, " is the default ", what,
             "; run vold_krt in the folder that holds it, or name the files: ", state.Given.form,
             kSeeHelp);
}

}  // namespace vold
