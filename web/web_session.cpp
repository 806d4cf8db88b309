#include "web/web_session.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "image/image_capture.h"
#include "image/image_reasons.h"
#include "image/patch_layout.h"
#include "params/parameter_listing.h"
#include "params/parameter_writer.h"
#include "run/diagnostics.h"
#include "run/line_end.h"
#include "run/run_driver.h"
#include "run/text_files.h"
#include "run/windows_names.h"

namespace vold::web {

RunOutput RunCaptured(const std::vector<std::string>& arguments) {
  RunOutput result;
  CapturedOutput captured;
  DiagnosticSink sink;
  sink.keep = true;
  result.status = RunDriver(arguments, sink, platform::NativeCommandLineStyle(), &result.ended);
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
    joined.remove_prefix(std::min(end + 1, joined.size()));
  }
  return arguments;
}

bool StoreFile(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool LoadFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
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
  TextReader probe;
  if (!OpenForReading(probe, name)) return false;
  Close(probe);
  // The reader itself finds the lines, so that they are the ones a run
  // takes; what it prints is not wanted here.
  CapturedOutput unwanted;
  RunState state;
  state.ParameterFileName = name;
  ReadParameters(state, [&](const RunState&, size_t file_line, size_t, const TextLine& line,
                            const LineValue&) {
    lines.texts.push_back(line.substr(1));
    lines.file_lines.push_back(file_line);
  });
  return true;
}

FieldTexts FieldTextsOf(const ParameterLines& lines) {
  FieldTexts fields;
  for (size_t i = 0; i < fields.size() && i < lines.texts.size(); ++i) fields[i] = lines.texts[i];
  return fields;
}

bool FitsOnOneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), IsLineEnd);
}

std::string ParameterFileOf(const FieldTexts& fields) {
  return ParameterFileText(fields);
}

SortedDiagnostics SortDiagnostics(const std::vector<Diagnostic>& diagnostics) {
  SortedDiagnostics sorted;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.kind == DiagnosticKind::kHint) continue;
    if (diagnostic.kind == DiagnosticKind::kAtLine && diagnostic.severity == Severity::kWarning &&
        diagnostic.parameter >= 1 && diagnostic.parameter <= kParameterLineCount) {
      sorted.by_position[diagnostic.parameter - 1].append(
          std::string(SeverityWord(diagnostic.severity)) + ": " + diagnostic.text + "\r\n");
    } else {
      sorted.others.append(DiagnosticLine(diagnostic) + "\r\n");
    }
  }
  return sorted;
}

namespace {

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      static const char kDigits[] = "0123456789abcdef";
      json += "\\u00";
      json += kDigits[byte >> 4];
      json += kDigits[byte & 15];
    } else {
      json += c;
    }
  }
  json += '"';
}

const char* KindWord(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kAtLine:
      return "line";
    case DiagnosticKind::kMessage:
      return "message";
    case DiagnosticKind::kHint:
      return "hint";
    case DiagnosticKind::kErrorLine:
      return "error line";
  }
  return "message";
}

}  // namespace

std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics) {
  std::string json = "[";
  for (const Diagnostic& diagnostic : diagnostics) {
    if (json.size() > 1) json += ',';
    json += "{\"severity\":";
    AppendJsonString(json, SeverityWord(diagnostic.severity));
    json += ",\"kind\":";
    AppendJsonString(json, KindWord(diagnostic.kind));
    json += ",\"file\":";
    AppendJsonString(json, diagnostic.file);
    json += ",\"line\":" + std::to_string(diagnostic.line);
    json += ",\"parameter\":" + std::to_string(diagnostic.parameter);
    json += ",\"text\":";
    AppendJsonString(json, diagnostic.text);
    json += ",\"printed\":";
    AppendJsonString(json, DiagnosticLine(diagnostic));
    json += '}';
  }
  return json + "]";
}

ImageValues ValuesOf(const RunState& ended) {
  ImageValues shown;
  shown.accepted = ImageAccepted(ended);
  if (!shown.accepted) return shown;
  shown.values = ParametersInLines(ended.Lines);
  {
    CapturedOutput listing;
    ListParameters(shown.values, StandardOutput());
    shown.listing = std::move(listing.output);
  }
  std::string why = UnwritableReason(shown.values);
  if (why.empty()) {
    shown.parameter_file = ParameterFileText(shown.values);
  } else {
    shown.unextractable = UnextractableReason(ended.SourceImageName, why).text;
  }
  return shown;
}

std::string DownloadNameFault(std::string_view name) {
  for (char c : name) {
    if (c == '/' || c == '\\') return std::string("a file name cannot hold \"") + c + "\"";
    if (windows_names::IsForbiddenInName(static_cast<unsigned char>(c)))
      return static_cast<unsigned char>(c) < 0x20
                 ? "a file name cannot hold a control character"
                 : std::string("a file name cannot hold \"") + c + "\"";
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "a file name cannot end in a dot or a blank";
  if (!name.empty() && windows_names::DeviceOf(name) != windows_names::DeviceKind::kFile)
    return "Windows keeps this name for a device, whatever its extension";
  if (windows_names::LongestPart(name) > windows_names::kLongestPart)
    return "a file name can take at most 255 characters";
  return "";
}

}  // namespace vold::web
