#include "run/text_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/line_end.h"

namespace vold {
namespace {

constexpr size_t kConsoleBufferSize = 4096;

// A target image is sent on to the disk in pieces of this size while it is
// written, so that the disk works while the tool copies.
constexpr unsigned long long kWriteOutStep = 8 << 20;

[[noreturn]] void Fail(const char* operation) {
  int error = platform::LastError();
  if (error == 0) error = EIO;  // never let a failure end the run with status 0
  throw RuntimeFailure{platform::IsDiskFull(error) ? 101 : error, operation};
}

void WriteToFile(TextWriter& writer, const char* data, size_t size, const char* operation) {
  if (!platform::WriteFile(writer.file, data, size)) Fail(operation);
  writer.written += size;
  if (!writer.temp_name.empty() && writer.written - writer.sent_to_disk >= kWriteOutStep) {
    platform::StartWritingOut(writer.file, writer.sent_to_disk,
                              writer.written - writer.sent_to_disk);
    writer.sent_to_disk = writer.written;
  }
}

// Makes sure at least one unread byte is in the buffer, unless the file is
// exhausted. Gives false at the end of the file.
bool Fill(TextReader& reader, const char* operation) {
  if (reader.next < reader.end) return true;
  reader.next = reader.end = 0;
  if (reader.exhausted || reader.file == platform::kNoFile) return false;
  long count = platform::ReadFile(reader.file, reader.buffer.data(), reader.buffer.size());
  if (count < 0) Fail(operation);
  if (count == 0) reader.exhausted = true;
  reader.end = static_cast<size_t>(count);
  return count > 0;
}

// Makes at least `count` unread bytes lie together in the buffer, or all
// that remain of the file when fewer do.
void FillAtLeast(TextReader& reader, size_t count, const char* operation) {
  if (reader.end - reader.next >= count) return;
  std::memmove(reader.buffer.data(), reader.buffer.data() + reader.next, reader.end - reader.next);
  reader.end -= reader.next;
  reader.next = 0;
  while (reader.end < count && !reader.exhausted) {
    long got = platform::ReadFile(reader.file, reader.buffer.data() + reader.end,
                                  reader.buffer.size() - reader.end);
    if (got < 0) Fail(operation);
    if (got == 0) reader.exhausted = true;
    reader.end += static_cast<size_t>(got);
  }
}

void ConsumeLineEnd(TextReader& reader, const char* operation) {
  unsigned char byte = static_cast<unsigned char>(reader.buffer[reader.next]);
  if (byte == kCtrlZ) return;
  ++reader.next;
  if (byte == kCarriageReturn && Fill(reader, operation) &&
      static_cast<unsigned char>(reader.buffer[reader.next]) == kLineFeed)
    ++reader.next;
}

// Hands the bytes of the next line to `take` piece by piece, as they lie in
// the buffer, then consumes the line end.
template <typename Take>
void TakeLine(TextReader& reader, Take&& take, const char* operation) {
  while (Fill(reader, operation)) {
    const char* begin = reader.buffer.data() + reader.next;
    const char* stop = reader.buffer.data() + reader.end;
    const char* found = FindLineEnd(begin, stop);
    take(std::string_view(begin, static_cast<size_t>(found - begin)));
    reader.next += static_cast<size_t>(found - begin);
    if (found != stop) {
      ConsumeLineEnd(reader, operation);
      return;
    }
  }
}

// Passes over whole lines up to the first that starts with `prefix`: runs
// of lines that end in CR LF go to `pass_run` as they lie in the buffer,
// other lines one at a time to `pass_line`. Gives the number of lines.
template <typename PassRun, typename PassLine>
size_t PassLinesUntil(TextReader& reader, std::string_view prefix, PassRun&& pass_run,
                      PassLine&& pass_line) {
  size_t passed = 0;
  while (!AtEnd(reader) && PeekLine(reader, prefix.size()) != prefix) {
    // The first line was just found not to start with prefix; where lines
    // end in LF, the line that does start with it begins at `found`. Only
    // the lines before it need to be looked at.
    const char* unread = reader.buffer.data() + reader.next;
    size_t found = FindLineStartingWith(unread, reader.end - reader.next, prefix);
    size_t ready = CrLfLinesPrefix(unread, found);
    if (ready == 0) {
      pass_line();
      ++passed;
      continue;
    }
    pass_run(std::string_view(unread, ready));
    passed += static_cast<size_t>(std::count(unread, unread + ready, '\n'));
    reader.next += ready;
  }
  return passed;
}

TextWriter& ConsoleWriter() {
  static TextWriter console;
  if (console.buffer.empty()) {
    console.file = platform::kStandardOutput;
    console.buffer.resize(kConsoleBufferSize);
    console.flush_each_line = true;
  }
  return console;
}

}  // namespace

TextReader::~TextReader() {
  if (file != platform::kNoFile) platform::CloseFile(file);
}

TextWriter::~TextWriter() {
  if (temp_name.empty()) return;
  platform::UnwatchTemporaryFile();
  if (file != platform::kNoFile) platform::CloseFile(file);
  platform::RemoveFile(temp_name);
}

bool OpenForReading(TextReader& reader, const TextLine& name) {
  reader.file = platform::OpenFileForReading(name);
  if (reader.file == platform::kNoFile) return false;
  reader.buffer.resize(kFileBufferSize);
  reader.next = reader.end = 0;
  reader.exhausted = false;
  return true;
}

bool AtEnd(TextReader& reader) {
  return !Fill(reader, "AtEnd") || static_cast<unsigned char>(reader.buffer[reader.next]) == kCtrlZ;
}

TextLine ReadLine(TextReader& reader, size_t keep) {
  TextLine line;
  TakeLine(
      reader,
      [&](std::string_view piece) {
        line.append(piece.substr(0, keep - std::min(keep, line.size())));
      },
      "ReadLine");
  return line;
}

void SkipLine(TextReader& reader) {
  TakeLine(
      reader, [](std::string_view) {}, "ReadLine");
}

std::string_view PeekLine(TextReader& reader, size_t count) {
  FillAtLeast(reader, std::min(count, reader.buffer.size()), "ReadLine");
  const char* begin = reader.buffer.data() + reader.next;
  size_t available = std::min(count, reader.end - reader.next);
  return std::string_view(begin,
                          static_cast<size_t>(FindLineEnd(begin, begin + available) - begin));
}

void Close(TextReader& reader) {
  int file = reader.file;
  reader.file = platform::kNoFile;
  reader.buffer = {};
  if (file != platform::kNoFile && !platform::CloseFile(file)) Fail("Close");
}

bool OpenForWriting(TextWriter& writer, const TextLine& name) {
  if (name.empty() || platform::IsDirectory(name)) return false;
  std::string temp_name;
  int file = platform::CreateFileBeside(name, temp_name);
  if (file == platform::kNoFile) return false;
  platform::WatchTemporaryFile(temp_name);
  writer.file = file;
  writer.temp_name = temp_name;
  writer.target_name = name;
  writer.buffer.resize(kFileBufferSize);
  writer.used = 0;
  return true;
}

void CopyLine(TextReader& reader, TextWriter& writer) {
  TakeLine(
      reader, [&](std::string_view piece) { internal::WriteThrough(writer, piece, "WriteLine"); },
      "ReadLine");
  internal::EndLine(writer, "WriteLine");
}

void CopyRemainingLines(TextReader& reader, TextWriter& writer) {
  // Lines up to this long are looked at as a run of lines that may already
  // end in CR LF; longer ones are copied piece by piece as they come.
  constexpr ptrdiff_t kShortLine = 4096;
  bool in_line = false;  // part of the current line has been written
  while (Fill(reader, "ReadLine")) {
    const char* unread = reader.buffer.data() + reader.next;
    const char* stop = reader.buffer.data() + reader.end;
    const char* found = FindLineEnd(unread, stop);
    if (!in_line && found - unread < kShortLine) {
      size_t ready = CrLfLinesPrefix(unread, static_cast<size_t>(stop - unread));
      if (ready > 0) {
        internal::WriteThrough(writer, std::string_view(unread, ready), "WriteLine");
        reader.next += ready;
        continue;
      }
    }
    size_t length = static_cast<size_t>(found - unread);
    internal::WriteThrough(writer, std::string_view(unread, length), "WriteLine");
    reader.next += length;
    if (found == stop) {
      in_line = in_line || length > 0;
      continue;
    }
    bool ends_file = static_cast<unsigned char>(*found) == kCtrlZ;
    if (!ends_file || in_line || length > 0) internal::EndLine(writer, "WriteLine");
    if (ends_file) return;
    ConsumeLineEnd(reader, "ReadLine");
    in_line = false;
  }
  if (in_line) internal::EndLine(writer, "WriteLine");
}

size_t SkipLinesUntil(TextReader& reader, std::string_view prefix) {
  return PassLinesUntil(
      reader, prefix, [](std::string_view) {}, [&] { SkipLine(reader); });
}

size_t CopyLinesUntil(TextReader& reader, TextWriter& writer, std::string_view prefix) {
  return PassLinesUntil(
      reader, prefix,
      [&](std::string_view run) { internal::WriteThrough(writer, run, "WriteLine"); },
      [&] { CopyLine(reader, writer); });
}

bool Close(TextWriter& writer) {
  internal::Flush(writer, "Close");
  if (!platform::SyncFile(writer.file)) Fail("Close");
  int file = writer.file;
  writer.file = platform::kNoFile;
  if (!platform::CloseFile(file)) Fail("Close");
  if (!platform::ReplaceFile(writer.temp_name, writer.target_name)) return false;
  platform::UnwatchTemporaryFile();
  writer.temp_name.clear();
  return true;
}

namespace {
TextWriter* console_route = nullptr;
}  // namespace

TextWriter& Console() {
  return console_route != nullptr ? *console_route : ConsoleWriter();
}

TextWriter& StandardOutput() {
  return ConsoleWriter();
}

void RouteConsole(TextWriter* writer) {
  console_route = writer;
}

void CaptureConsole(std::string* sink) {
  TextWriter& console = ConsoleWriter();
  console.used = 0;
  console.memory = sink;
}

namespace internal {

void Flush(TextWriter& writer, const char* operation) {
  if (writer.used == 0) return;
  size_t count = writer.used;
  writer.used = 0;
  if (writer.memory != nullptr) {
    writer.memory->append(writer.buffer.data(), count);
  } else {
    WriteToFile(writer, writer.buffer.data(), count, operation);
  }
}

void AppendBytes(TextWriter& writer, std::string_view bytes, const char* operation) {
  if (writer.buffer.empty()) writer.buffer.resize(kConsoleBufferSize);
  while (!bytes.empty()) {
    if (writer.used == writer.buffer.size()) Flush(writer, operation);
    size_t count = std::min(bytes.size(), writer.buffer.size() - writer.used);
    std::memcpy(writer.buffer.data() + writer.used, bytes.data(), count);
    writer.used += count;
    bytes.remove_prefix(count);
  }
}

void WriteThrough(TextWriter& writer, std::string_view bytes, const char* operation) {
  if (bytes.size() < writer.buffer.size() / 2 || writer.memory != nullptr) {
    AppendBytes(writer, bytes, operation);
    return;
  }
  Flush(writer, operation);
  WriteToFile(writer, bytes.data(), bytes.size(), operation);
}

void AppendNumber(TextWriter& writer, unsigned long long value, const char* operation) {
  char digits[20];
  size_t count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  AppendBytes(writer, std::string_view(digits + sizeof digits - count, count), operation);
}

void EndLine(TextWriter& writer, const char* operation) {
  AppendBytes(writer, "\r\n", operation);
  if (writer.flush_each_line) Flush(writer, operation);
}

}  // namespace internal
}  // namespace vold
