/*
 * Runs the command-line driver in memory and turns files and finished runs into values a page can
 * show. Argument text is split into a list, the driver runs on it with its output captured, and
 * the lines and names it ended with are kept, from which the image's values, listing and parameter
 * file are later derived. Files pass through the current folder, which can be emptied between
 * runs. Parameter files and images are judged by the same reader and capture code the tool uses.
 */
#include "web/web_session.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "image/image_capture.h"
#include "image/image_extract.h"
#include "image/image_reasons.h"
#include "params/parameter_listing.h"
#include "run/diagnostics.h"
#include "run/line_end.h"
#include "run/run_driver.h"
#include "run/text_files.h"

namespace vold::web {

RunOutput RunCaptured(const std::vector<std::string>& arguments) {
  RunOutput result;
  CapturedOutput captured;
  DiagnosticSink sink;
  sink.keep = true;
  EndedRun& ended = result.ended;
  // The callback copies what is needed out of the driver's state. If it is not called, `ended`
  // keeps its defaults and counts as not accepted.
  result.status =
      RunDriver(arguments, sink, platform::NativeCommandLineStyle(), [&](const RunState& state) {
        ended.accepted = ImageAccepted(state);
        ended.lines = state.Lines;
        ended.source_image_name = state.SourceImageName;
        ended.target_image_name = state.TargetImageName;
      });
  result.diagnostics = std::move(sink.kept);
  result.output = std::move(captured.output);
  result.reasons = std::move(captured.errors);
  return result;
}

std::vector<std::string> SplitArguments(std::string_view joined) {
  std::vector<std::string> arguments;
  while (!joined.empty()) {
    size_t end = joined.find('\0');
    if (end == std::string_view::npos) end = joined.size();
    arguments.emplace_back(joined.substr(0, end));
    // The bound matters when the last argument has no closing 0: `end` is then the whole size, and
    // removing one more would be undefined. "a\0\0b" gives "a", "" and "b".
    joined.remove_prefix(std::min(end + 1, joined.size()));
  }
  return arguments;
}

bool StoreFile(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first so that it happens even after a short write; it can fail too, when
  // buffered bytes are flushed.
  return std::fclose(file) == 0 && written;
}

bool LoadFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  // A count of 0 means end of file or an error, and only this tells them apart. After an error
  // `bytes` holds the part read so far.
  bool read = std::ferror(file) == 0;
  return std::fclose(file) == 0 && read;
}

// The folder is read with the C library's calls, not std::filesystem, which
// would add a fifth to the page's size.
void RemoveAllFiles() {
  DIR* folder = opendir(".");
  if (folder == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(folder);
  // Removed after the listing, which a removal in the midst could upset.
  for (const std::string& name : names) std::remove(name.c_str());
}

bool FindParameterLines(const TextLine& name, ParameterLines& lines) {
  lines = {};
  // The reader itself finds the lines, so that they are the ones a run
  // takes; what it prints is not wanted here. It notes the identity of the
  // file once it has opened it.
  CapturedOutput unwanted;
  RunState state;
  state.ParameterFileName = name;
  ReadParameters(state, [&](const RunState&, size_t file_line, size_t, const TextLine& line,
                            const LineValue&) {
    lines.texts.push_back(line.substr(1));
    lines.file_lines.push_back(file_line);
  });
  lines.values = state.Parameters;
  // A file that opens but has no parameter lines still gives true, with empty lists.
  return !(state.ParameterIdentity == platform::FileIdentity{});
}

FileLook LookAt(const TextLine& name) {
  FileLook look;
  TextReader source;
  if (!OpenForReading(source, name)) return look;
  ImageLines lines;
  look.outcome = CaptureLines(source, lines);
  Close(source);
  // Records are tested first, so a file with both records and parameter lines is an image.
  look.kind = look.outcome.records > 0               ? FileKind::kImage
              : LooksLikeParameterFile(look.outcome) ? FileKind::kParameterFile
                                                     : FileKind::kNeither;
  return look;
}

FieldTexts FieldTextsOf(const ParameterLines& lines) {
  FieldTexts fields;
  // Three texts fill fields 0 to 2 and leave the rest empty.
  for (size_t i = 0; i < fields.size() && i < lines.texts.size(); ++i) fields[i] = lines.texts[i];
  return fields;
}

bool FitsOnOneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), IsLineEnd);
}

ImageValues ValuesOf(const EndedRun& ended) {
  ImageValues shown;
  shown.accepted = ended.accepted;
  if (!shown.accepted) return shown;
  ImageParameters held = ParametersOfImage(ended.lines);
  shown.values = held.values;
  {
    CapturedOutput listing;
    ListParameters(shown.values, StandardOutput());
    shown.listing = std::move(listing.output);
  }
  shown.parameter_file = std::move(held.file);
  // Moving `held.file` out above leaves `held.unwritable` intact.
  if (!held.unwritable.empty())
    shown.unextractable = UnextractableReason(ended.source_image_name, held.unwritable).text;
  return shown;
}

}  // namespace vold::web
