#include "run/text_writer.h"

#include <algorithm>
#include <cstring>

#include "run/runtime_failure.h"
#include "run/text_file_state.h"

namespace vold {

namespace {

// A target image is sent on to the disk in pieces of this size while it is
// written, so that the disk works while the tool copies.
constexpr unsigned long long kWriteOutStep = 8 << 20;

// Hands `count` bytes at `data` on to the file; false, with `error` filled,
// when they could not be written.
bool Send(WriterState& writer, const char* data, size_t count, platform::Error& error) {
  ConsoleFile* console = std::get_if<ConsoleFile>(&writer.kind);
  if (console != nullptr && console->memory != nullptr) {
    console->memory->append(data, count);
    return true;
  }
  if (!platform::WriteAll(writer.file, data, count, error)) return false;
  TemporaryFile* temporary = std::get_if<TemporaryFile>(&writer.kind);
  if (temporary == nullptr) return true;
  temporary->written += count;
  if (temporary->written - temporary->sent_to_disk >= kWriteOutStep) {
    platform::StartWritingOut(writer.file, temporary->sent_to_disk,
                              temporary->written - temporary->sent_to_disk);
    temporary->sent_to_disk = temporary->written;
  }
  return true;
}

// Whether a failure to write is dropped rather than ending the run.
bool FailuresIgnored(const WriterState& writer) {
  const ConsoleFile* console = std::get_if<ConsoleFile>(&writer.kind);
  return console != nullptr && console->failures_ignored;
}

}  // namespace

bool Flush(WriterState& writer, platform::Error& error) {
  if (writer.used == 0) return true;
  size_t count = writer.used;
  writer.used = 0;
  return Send(writer, writer.buffer.data(), count, error);
}

bool Append(WriterState& writer, std::string_view bytes, platform::Error& error) {
  if (writer.buffer.empty()) writer.buffer.resize(kConsoleBufferSize);
  // A piece of half the buffer or more (a run of copied lines, mostly) is
  // handed on where it lies rather than copied through the buffer.
  if (bytes.size() >= writer.buffer.size() / 2)
    return Flush(writer, error) && Send(writer, bytes.data(), bytes.size(), error);
  while (!bytes.empty()) {
    if (writer.used == writer.buffer.size() && !Flush(writer, error)) return false;
    size_t count = std::min(bytes.size(), writer.buffer.size() - writer.used);
    std::memcpy(writer.buffer.data() + writer.used, bytes.data(), count);
    writer.used += count;
    bytes.remove_prefix(count);
  }
  return true;
}

TextWriter::TextWriter() : state(std::make_unique<WriterState>()) {}
TextWriter::~TextWriter() = default;

void WriteText(TextWriter& writer, std::string_view text, bool end_line) {
  WriterState& state = *writer.state;
  platform::Error error;
  // The console is flushed at the end of every line.
  bool flush = std::holds_alternative<ConsoleFile>(state.kind);
  if (!Append(state, text, error) || (end_line && !Append(state, "\r\n", error)) ||
      (flush && !Flush(state, error))) {
    if (FailuresIgnored(state)) return;  // what did not go out is dropped
    ThrowRuntimeFailure(error, end_line ? "WriteLine" : "Write");
  }
}

void WriteNamedText(TextWriter& writer, const NamedText& line, bool end_line) {
  WriterState& state = *writer.state;
  ConsoleFile* console = std::get_if<ConsoleFile>(&state.kind);
  std::string_view text = line.text;
  size_t done = 0;
  for (const auto& [start, length] : line.names) {
    WriteText(writer, text.substr(done, start - done), false);
    std::string_view name = text.substr(start, length);
    done = start + length;
    platform::Error error;
    if (console == nullptr) {
      WriteText(writer, name, false);  // a file keeps names as the tool holds them
    } else if (console->memory != nullptr) {
      console->memory->append(name);  // kept as the tool holds it
    } else if (!Flush(state, error) || !platform::WriteName(state.file, name, error)) {
      if (!console->failures_ignored) ThrowRuntimeFailure(error, end_line ? "WriteLine" : "Write");
    }
  }
  WriteText(writer, text.substr(done), end_line);
}

}  // namespace vold
