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
  if (!platform::WriteAll(writer.file, data, size)) Fail(operation);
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
  long count = platform::ReadSome(reader.file, reader.buffer.data(), reader.buffer.size());
  if (count < 0) Fail(operation);
  if (count == 0) reader.exhausted = true;
  reader.end = static_cast<size_t>(count);
  return count > 0;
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
  if (file != platform::kNoFile) platform::CloseFile(file);
  // Unwatched only once it is gone, so that an interruption in between
  // still removes it.
  platform::RemoveFile(temp_name);
  platform::UnwatchTemporaryFile();
}

bool OpenForReading(TextReader& reader, const TextLine& name) {
  reader.buffer.resize(kFileBufferSize);
  reader.next = reader.end = 0;
  reader.exhausted = false;
  reader.file = platform::OpenFileForReading(name);
  return reader.file != platform::kNoFile;
}

bool OpenRegularForReading(TextReader& reader, const TextLine& name,
                           platform::FileIdentity& identity) {
  reader.buffer.resize(kFileBufferSize);
  reader.next = reader.end = 0;
  reader.exhausted = false;
  int file = platform::OpenFileForReading(name, true);
  if (file == platform::kNoFile) return false;
  if (!platform::IdentifyFile(file, identity) || !identity.regular) {
    int error = identity.regular ? platform::LastError() : platform::kErrorNotRegularFile;
    platform::CloseFile(file);
    errno = error;
    return false;
  }
  reader.file = file;
  return true;
}

platform::FileIdentity CurrentIdentity(TextReader& reader) {
  platform::FileIdentity identity;
  if (!platform::IdentifyFile(reader.file, identity)) Fail("ReadLine");
  return identity;
}

bool AtEnd(TextReader& reader) {
  return !Fill(reader, "AtEnd") || static_cast<unsigned char>(reader.buffer[reader.next]) == kCtrlZ;
}

TextLine ReadLine(TextReader& reader, size_t keep) {
  TextLine line;
  ReadLineInto(reader, line, keep);
  return line;
}

void ReadLineInto(TextReader& reader, TextLine& line, size_t keep) {
  line.clear();
  TakeLine(
      reader,
      [&](std::string_view piece) {
        line.append(piece.substr(0, keep - std::min(keep, line.size())));
      },
      "ReadLine");
}

std::string_view ReadLineView(TextReader& reader, TextLine& scratch, size_t keep) {
  if (Fill(reader, "ReadLine")) {
    const char* begin = reader.buffer.data() + reader.next;
    const char* stop = reader.buffer.data() + reader.end;
    const char* found = FindLineEnd(begin, stop);
    // The byte after the line end lies in the buffer too, so consuming the
    // line end reads nothing and the view stays valid.
    if (stop - found >= 2) {
      size_t length = static_cast<size_t>(found - begin);
      reader.next += length;
      ConsumeLineEnd(reader, "ReadLine");
      return std::string_view(begin, std::min(length, keep));
    }
  }
  ReadLineInto(reader, scratch, keep);
  return scratch;
}

void SkipLine(TextReader& reader) {
  TakeLine(
      reader, [](std::string_view) {}, "ReadLine");
}

void Close(TextReader& reader) {
  int file = reader.file;
  reader.file = platform::kNoFile;
  reader.buffer = {};
  if (file != platform::kNoFile && !platform::CloseFile(file)) Fail("Close");
}

bool OpenForWriting(TextWriter& writer, const TextLine& name) {
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  // Everything is made before the temporary file is, so that running out
  // of memory can never leave it behind.
  writer.buffer.resize(kFileBufferSize);
  writer.used = 0;
  std::string target;
  if (!platform::ResolveTarget(name, target)) return false;
  std::string temp_name;
  temp_name.reserve(target.size() + 32);
  writer.temp_name.reserve(temp_name.capacity());
  int file = platform::CreateFileBeside(target, temp_name);
  if (file == platform::kNoFile) return false;
  writer.file = file;
  writer.temp_name.swap(temp_name);
  writer.target_name.swap(target);
  return true;
}

void CopyLine(TextReader& reader, TextWriter& writer) {
  TakeLine(
      reader, [&](std::string_view piece) { internal::AppendBytes(writer, piece, "WriteLine"); },
      "ReadLine");
  internal::EndLine(writer, "WriteLine");
}

void CopyRemainingLinesPlain(TextReader& reader, TextWriter& writer) {
  while (!AtEnd(reader)) CopyLine(reader, writer);
}

void CopyRemainingLines(TextReader& reader, TextWriter& writer) {
  while (!AtEnd(reader)) {
    const char* begin = reader.buffer.data() + reader.next;
    const char* stop = reader.buffer.data() + reader.end;
    const char* run_end = begin;
    for (;;) {
      const char* found = FindLineEnd(run_end, stop);
      if (stop - found < 2 || found[0] != '\r' || found[1] != '\n') break;
      run_end = found + 2;
    }
    if (run_end == begin) {
      CopyLine(reader, writer);  // a line that does not end in CR LF here
      continue;
    }
    size_t length = static_cast<size_t>(run_end - begin);
    internal::AppendBytes(writer, std::string_view(begin, length), "WriteLine");
    reader.next += length;
  }
}

bool Close(TextWriter& writer) {
  internal::Flush(writer, "Close");
  if (!platform::SyncFile(writer.file)) Fail("Close");
  int file = writer.file;
  writer.file = platform::kNoFile;
  if (!platform::CloseFile(file)) Fail("Close");
  if (!platform::RenameOver(writer.temp_name, writer.target_name)) return false;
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
