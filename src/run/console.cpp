#include "run/console.h"

#include <variant>

#include "run/text_file_state.h"

namespace vold {

namespace {

// `writer` made a console writer on `file` the first time it is asked for.
TextWriter& ConsoleWriter(TextWriter& writer, int file, bool failures_ignored) {
  WriterState& state = *writer.state;
  if (state.buffer.empty()) {
    state.file = file;
    state.buffer.resize(kConsoleBufferSize);
    state.kind = ConsoleFile{failures_ignored};
  }
  return writer;
}

// Keeps what `writer` is given in `sink` instead (nullptr: the file again).
void CaptureWriter(TextWriter& writer, std::string* sink) {
  WriterState& state = *writer.state;
  state.used = 0;
  std::get<ConsoleFile>(state.kind).memory = sink;
}

}  // namespace

TextWriter& StandardOutput() {
  static TextWriter writer;
  return ConsoleWriter(writer, platform::kStandardOutput, false);
}

TextWriter& StandardError() {
  static TextWriter writer;
  return ConsoleWriter(writer, platform::kStandardError, true);
}

CapturedOutput::CapturedOutput() {
  CaptureWriter(StandardOutput(), &output);
  CaptureWriter(StandardError(), &errors);
}

CapturedOutput::~CapturedOutput() {
  CaptureWriter(StandardError(), nullptr);
  CaptureWriter(StandardOutput(), nullptr);
}

}  // namespace vold
