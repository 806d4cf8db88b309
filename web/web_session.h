// The browser page's side of the tool: everything the page asks of it, done
// by the same code the command line runs. The page hands over bytes (the
// files the user loaded, the texts of the parameter fields, the names) and
// shows the bytes it gets back; every rule about parameter files and images
// stays here, on the tool's side.
//
// Files live in the current folder, as they would for a user on the command
// line, so that the tool's lines name them as the user knows them.
#ifndef VOLD_KRT_WEB_WEB_SESSION_H_
#define VOLD_KRT_WEB_WEB_SESSION_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_capture.h"
#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/run_state.h"

namespace vold::web {

// What the page keeps of the state a normal run or an inspection ended
// with: the image lines and the names, from which it shows the values the
// image holds, and the name of the file it offers.
struct EndedRun {
  bool accepted = false;  // the run took an image (ImageAccepted)
  ImageLines lines;
  TextLine source_image_name;
  TextLine target_image_name;  // the command line's, defaults filled in
};

// What one run of the driver printed, byte for byte, its diagnostics as
// values, and what it ended with.
struct RunOutput {
  int status = 0;
  std::string output;   // standard output
  std::string reasons;  // standard error
  std::vector<Diagnostic> diagnostics;
  EndedRun ended;
};

// Runs the driver on `arguments`, exactly as the command line would, with
// standard output and standard error kept in memory.
RunOutput RunCaptured(const std::vector<std::string>& arguments);

// The arguments in `joined`, where each argument ends in a byte 0.
std::vector<std::string> SplitArguments(std::string_view joined);

// Writes `bytes` as the whole file `name`; false when it cannot.
bool StoreFile(const std::string& name, std::string_view bytes);
// The bytes of file `name`; false when it cannot be read.
bool LoadFile(const std::string& name, std::string& bytes);
// Removes every file of the current folder, so that nothing of an earlier
// run is left to be taken for this one's result.
void RemoveAllFiles();

// The texts of the parameter fields: the text after ">" of each parameter
// line, positions 1 to 16.
using FieldTexts = std::array<TextLine, kParameterLineCount>;

// The parameter lines of a parameter file as the reader finds them: the
// text after ">" of each (as much of the line as the reader keeps), the
// line of the file it stands on, and the values the reader made of them.
struct ParameterLines {
  std::vector<TextLine> texts;
  std::vector<size_t> file_lines;
  ParameterSet values;
};
// False when `name` cannot be opened.
bool FindParameterLines(const TextLine& name, ParameterLines& lines);

// The field texts of the first 16 parameter lines; missing ones are empty.
FieldTexts FieldTextsOf(const ParameterLines& lines);

// What a file holds, as capture finds it when the file is read as an
// image: an image (a valid one or not: it holds records), a parameter file
// (parameter lines and no record), or neither; or it cannot be read.
enum class FileKind { kImage, kParameterFile, kNeither, kUnreadable };
struct FileLook {
  FileKind kind = FileKind::kUnreadable;
  CaptureOutcome outcome;
};
FileLook LookAt(const TextLine& name);

// Whether `text` can stand on a parameter line: a line end or a Ctrl-Z in
// it would end the line (or the file) early.
bool FitsOnOneLine(std::string_view text);

// What the page shows of the image lines a run ended with: an inspection's
// (what the image holds) or a normal run's (what the new image holds, as an
// inspection of it would find it). `accepted` is false when the run took
// no image.
struct ImageValues {
  bool accepted = false;
  ParameterSet values;
  std::string listing;         // the listing's seven lines, as --inspect prints them
  std::string parameter_file;  // the parameter file that gives the values, as --extract writes it
  std::string unextractable;   // or, when none can, why, as --extract says it
};
ImageValues ValuesOf(const EndedRun& ended);

}  // namespace vold::web

#endif  // VOLD_KRT_WEB_WEB_SESSION_H_
