#include "run/guidance.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string_view>

#include "image/image_reasons.h"
#include "run/diagnostics.h"
#include "run/platform.h"

namespace vold {
namespace {

constexpr char kEndOfOptions[] = "--";
constexpr char kSeeHelp[] = " (see vold_krt --help)";

// The tool's commands as the first argument gives them, with how many
// names each takes after it; for one that writes a file, the place of that
// file's name and what the hint calls it; and what to say when a file of
// the other kind stands where the command reads an image or a parameter
// file, and whether to name the command that reads that file.
struct CommandWords {
  const char* option;  // "" for a normal run
  size_t names;
  size_t written_place;  // 0: writes no file it is given
  const char* written;
  const char* not_an_image;
  const char* not_a_parameter_file;
  bool names_other_command;
};
constexpr CommandWords kCommands[] = {
    {"", 3, 2, "the target image; the target is the third name", "the source image comes second",
     "the parameter file comes first", false},
    {"--inspect", 1, 0, "", "--inspect reads an image", "", true},
    {"--check", 1, 0, "", "", "--check reads a parameter file", true},
    {"--extract", 2, 2, "the parameter file to write; it is the name after the image",
     "--extract reads an image", "", true},
    {"--batch", 3, 0, "", "the source image comes after the table",
     "the parameter file comes after the source image", false},
#ifndef __EMSCRIPTEN__  // the page, which must stay small, has no --table
    {"--table", 1000, 0, "", "--table reads images", "", true},  // any number of images
#endif
    {"--help", 0, 0, "", "", "", false},
    {"-h", 0, 0, "", "", "", false},
    {"--version", 0, 0, "", "", "", false},
};

const CommandWords* CommandNamed(const std::string& option) {
  for (const CommandWords& command : kCommands)
    if (option == command.option) return &command;
  return nullptr;
}

// Names that other tools give their output file's option.
bool NamesOutputOption(const std::string& argument) {
  return argument == "-o" || argument == "--output";
}

// The edits (a character put in, left out, changed, or two side by side
// swapped) that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  const size_t width = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * width);  // d[i * width + j]: a's first i, b's first j
  for (size_t i = 0; i <= a.size(); ++i) d[i * width] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t best = std::min(d[(i - 1) * width + j], d[i * width + j - 1]) + 1;
      best = std::min(best, d[(i - 1) * width + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        best = std::min(best, d[(i - 2) * width + j - 2] + 1);
      d[i * width + j] = best;
    }
  }
  return d.back();
}

// The long option nearest to `argument`, when it is two edits or fewer
// away; "" when none is.
std::string NearestOption(const std::string& argument) {
  constexpr size_t kNear = 2;
  std::string nearest;
  size_t best = kNear + 1;
  if (argument.size() <= kNear + 1) return nearest;  // "-x" is near anything short
  for (const CommandWords& command : kCommands) {
    std::string option = command.option;
    if (option.size() < 3) continue;
    size_t distance = EditDistance(argument, option);
    if (distance < best) {
      best = distance;
      nearest = option;
    }
  }
  return nearest;
}

// The ways other tools ask for a listing, which /v gives here.
bool AsksForListing(const std::string& argument) {
  return argument == "-v" || argument == "--verbose" || argument == "--list" || argument == "/V";
}

// True only when nothing of that name exists, or can (EINVAL: Windows
// takes no "?" in a name, so "-?" names nothing there): a directory, a FIFO
// or a file the user may not read is there all the same. Nothing waits for
// a writer.
bool NamesNothing(const std::string& name) {
  platform::Error error;
  int file = platform::OpenFileForReading(name, true, error);
  if (file != platform::kNoFile) {
    platform::CloseFile(file, error);
    return false;
  }
  return error.number == ENOENT || error.number == EINVAL;
}

// Reports the hint `pattern`, in which each "@" stands for the next of
// `names`, a file name. The tool's own words make the pattern, never a
// name: one way to build every hint keeps the page, which runs this code
// too, small.
void Hint(DiagnosticSink* sink, std::string_view pattern,
          std::initializer_list<std::string_view> names) {
  NamedText text;
  const std::string_view* next = names.begin();
  for (char c : pattern) {
    if (c == '@' && next != names.end())
      AppendPart(text, FileName{*next++});
    else
      text.text += c;
  }
  ReportHint(sink, text);
}

void HintUnknownOption(DiagnosticSink* sink, const std::string& argument) {
  std::string text = "@: no such option or file";
  std::string nearest = NearestOption(argument);
  if (AsksForListing(argument))
    text += std::string("; /v lists the parameters") + kSeeHelp;
  else if (nearest.empty())
    text += kSeeHelp;
  else
    text += "; did you mean " + nearest + "?";
  Hint(sink, text, {argument});
}

// The tool's option `command`, typed at place `place` of `arguments`: how
// it is written, with the names typed beside it that it takes.
void HintOptionFirst(DiagnosticSink* sink, const CommandLine& line, size_t place,
                     const CommandWords& command) {
  std::string pattern = std::string("@: options go first, as in vold_krt ") + command.option;
  std::string_view names[3] = {line.arguments[place]};  // the option, and two names at most
  size_t count = 1;
  for (size_t i = 0; i < line.arguments.size() && count <= command.names && count < 3; ++i) {
    const std::string& name = line.arguments[i];
    bool option = line.MayBeOption(i) && (CommandNamed(name) != nullptr || name == "/v");
    if (i == place || name.empty() || option) continue;
    pattern += " @";
    names[count++] = name;
  }
  Hint(sink, pattern, {names[0], names[1], names[2]});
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
  const CommandWords* words = CommandNamed(command);
  for (size_t i = first_name; i < arguments.size() && i < places; ++i) {
    const std::string& argument = arguments[i];
    if (!line.MayBeOption(i) || argument.empty()) continue;
    bool written = words != nullptr && words->written_place == i;
    if (written && NamesOutputOption(argument)) {
      Hint(sink,
           std::string("@: taken as the name of ") + words->written + ", with no option before it",
           {argument});
      continue;
    }
    bool dashed = argument[0] == '-';
    bool listing = i == 0 && argument == "/V";
    if (!(dashed || listing) || !NamesNothing(argument)) continue;
    const CommandWords* option = i == 0 ? nullptr : CommandNamed(argument);
    if (option != nullptr)
      HintOptionFirst(sink, line, i, *option);
    else if (!written)  // the run writes that name: it is no mistake
      HintUnknownOption(sink, argument);
  }
  for (size_t i = places; i < arguments.size(); ++i) {
    std::string text = "@: ignored; ";
    if (command.empty()) {
      text += "the tool takes at most three names";
      if (arguments[0] == "/v" && line.MayBeOption(0))
        text += ", and /v takes the first place, so the parameter file is Options.txt";
    } else {
      constexpr const char* kNames[] = {"no name", "one name", "two names", "three names"};
      text += command + " takes at most " + kNames[std::min<size_t>(places - 1, 3)];
    }
    Hint(sink, text, {arguments[i]});
  }
}

void HintAtMissingDefault(const RunState& state, const TextLine& name, const char* what,
                          const platform::Error& error) {
  if (error.number != ENOENT) return;
  Hint(state.Diagnostics,
       std::string("@ is the default ") + what +
           "; run vold_krt in the folder that holds it, or name the files: " + state.Given.form +
           kSeeHelp,
       {name});
}

void ReportFileOfOtherKind(const RunState& state, FileKind found, NamedText reason) {
  DiagnosticSink* sink = state.Diagnostics;
  const CommandWords* command = CommandNamed(state.Given.command);
  const bool image = found == FileKind::kImage;
  std::string words = image ? "; it is an Intel HEX image" : "; it is a parameter file";
  // After /v, which reads Options.txt, the parameter file went second: the
  // hints below say so.
  const bool after_listing = command == &kCommands[0] && state.ShowParameters && !image;
  const char* where = command == nullptr ? ""
                      : image            ? command->not_a_parameter_file
                                         : command->not_an_image;
  if (*where != '\0' && !after_listing) words = words + ", and " + where;
  AppendPart(reason, words);
  ErrorMessage(sink, reason);
  const std::string_view source = state.SourceImageName;
  if (command != nullptr && command->names_other_command && image) {
    ReportHint(sink, InspectHint(state.ParameterFileName));
  } else if (command != nullptr && command->names_other_command) {
    Hint(sink, "to see what the parameter file sets, run vold_krt --check @", {source});
  } else if (after_listing) {
    // The user's parameter file went second, behind /v, which reads
    // Options.txt: say what the run took each name for, and how to do
    // what was meant.
    const std::string_view target = state.TargetImageName;
    Hint(sink,
         "/v takes the first place, so this run read @, took @ for the source image and @ for "
         "the target",
         {state.ParameterFileName, source, target});
    Hint(sink,
         "to list the parameters of @, run vold_krt --check @; to write an image, run vold_krt "
         "@ @ NEW.hex",
         {source, source, source, state.Given.target_image_by_default ? "SOURCE_IMAGE" : target});
  }
}

}  // namespace vold
