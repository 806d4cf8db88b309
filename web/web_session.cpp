#include "web/web_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "params/parameter_writer.h"
#include "run/diagnostics.h"
#include "run/line_end.h"
#include "run/run_driver.h"
#include "run/text_files.h"

namespace vold::web {
namespace {

// The file line a warning "NAME:LINE: warning: ..." points at, or 0 when
// `line` is not such a warning. Its text from "warning:" on goes to `rest`.
size_t LineOfWarning(std::string_view line, std::string_view file_name, std::string_view& rest) {
  if (line.size() <= file_name.size() || line.substr(0, file_name.size()) != file_name ||
      line[file_name.size()] != ':')
    return 0;
  line.remove_prefix(file_name.size() + 1);
  size_t number = 0;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
    number = number * 10 + static_cast<size_t>(line[digits++] - '0');
  if (digits == 0 || !line.substr(digits).starts_with(": warning: ")) return 0;
  rest = line.substr(digits + 2);
  return number;
}

// A diagnostic that is not about one value: a tool message, an error line
// of the console, or an error (which is about the file as a whole).
bool IsOtherMessage(std::string_view line) {
  return line.starts_with("vold_krt: ") || line.starts_with("** ERROR: ") ||
         line.find(": error: ") != std::string_view::npos;
}

}  // namespace

RunOutput RunCaptured(const std::vector<std::string>& arguments) {
  RunOutput result;
  CapturedOutput captured;
  result.status = RunDriver(arguments);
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

void RemoveAllFiles() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error))
    std::filesystem::remove_all(entry.path(), error);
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
  ReadParameters(state, [&](const RunState&, size_t file_line, size_t, const TextLine& line) {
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

SortedDiagnostics SortDiagnostics(std::string_view printed, std::string_view file_name,
                                  const ParameterLines& lines) {
  SortedDiagnostics sorted;
  while (!printed.empty()) {
    size_t end = printed.find('\n');
    end = end == std::string_view::npos ? printed.size() : end + 1;
    std::string_view line = printed.substr(0, end);
    printed.remove_prefix(end);
    std::string_view rest;
    size_t file_line = LineOfWarning(line, file_name, rest);
    auto found = std::find(lines.file_lines.begin(), lines.file_lines.end(), file_line);
    size_t position = static_cast<size_t>(found - lines.file_lines.begin());
    if (file_line != 0 && found != lines.file_lines.end() && position < kParameterLineCount) {
      sorted.by_position[position].append(rest);
    } else if (file_line != 0 || IsOtherMessage(line)) {
      sorted.others.append(line);
    }
  }
  return sorted;
}

}  // namespace vold::web
