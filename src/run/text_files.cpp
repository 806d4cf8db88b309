#include "run/text_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/byte_scan.h"
#include "run/utf16_text.h"

namespace vold {

// A buffer whose bytes are not cleared when it is made, so that the memory
// a short file never reaches is never touched.
struct ByteBuffer {
  std::unique_ptr<char[]> bytes;
  size_t length = 0;

  char* data() const { return bytes.get(); }
  size_t size() const { return length; }
  bool empty() const { return length == 0; }
  void resize(size_t new_length) {
    bytes.reset(new char[new_length]);
    length = new_length;
  }
  char& operator[](size_t i) const { return bytes[i]; }
};

// The code units of a file read as UTF-16, before they are decoded into
// the reader's buffer.
struct Utf16Source {
  Utf16Decoder decoder;
  ByteBuffer raw;
  size_t next = 0, end = 0;
  bool exhausted = false;
};

struct ReaderState {
  int file = platform::kNoFile;
  std::unique_ptr<Utf16Source> utf16;  // set for a file read as UTF-16
  ByteBuffer buffer;
  size_t next = 0;  // the next unread byte in buffer
  size_t end = 0;   // one past the last byte read into buffer
  bool exhausted = false;
  // The bytes read so far up to the first Ctrl-Z, where the file ends for
  // every reader.
  ContentDigester digester;
  bool ctrl_z_read = false;
  // The byte before the buffer's first, once the buffer is read again: what
  // ended the line before, or '\n' at the start of the file.
  char last_consumed = '\n';

  ~ReaderState() {
    platform::Error ignored;
    if (file != platform::kNoFile) platform::CloseFile(file, ignored);
  }
};

struct WriterState {
  int file = platform::kNoFile;
  ByteBuffer buffer;
  size_t used = 0;
  bool flush_each_line = false;
  bool failures_ignored = false;  // standard error: a message is never worth a run
  std::string* memory = nullptr;  // when set, output is kept here instead
  std::string temp_name;          // empty for the console
  std::string target_name;
  unsigned long long written = 0;       // bytes handed to the file so far
  unsigned long long sent_to_disk = 0;  // bytes the disk was asked to take
  bool reserved = false;                // the file is longer than written until Close

  ~WriterState() {
    if (temp_name.empty()) return;
    platform::Error ignored;
    if (file != platform::kNoFile) platform::CloseFile(file, ignored);
    // Unwatched only once it is gone, so that an interruption in between
    // still removes it.
    platform::RemoveFile(temp_name);
    platform::UnwatchTemporaryFile();
  }
};

namespace {

constexpr size_t kConsoleBufferSize = 4096;

// A target image is sent on to the disk in pieces of this size while it is
// written, so that the disk works while the tool copies.
constexpr unsigned long long kWriteOutStep = 8 << 20;

// Ends the run after `error`, a failure in `operation`.
[[noreturn]] void Fail(const platform::Error& error, const char* operation) {
  int status = platform::IsDiskFull(error) ? 101 : error.number;
  if (status == 0) status = EIO;  // never let a failure end the run with status 0
  throw RuntimeFailure{status, operation};
}

// Hands `count` bytes at `data` on to the file; false, with `error` filled,
// when they could not be written.
bool Send(WriterState& writer, const char* data, size_t count, platform::Error& error) {
  if (writer.memory != nullptr) {
    writer.memory->append(data, count);
    return true;
  }
  if (!platform::WriteAll(writer.file, data, count, error)) return false;
  writer.written += count;
  if (!writer.temp_name.empty() && writer.written - writer.sent_to_disk >= kWriteOutStep) {
    platform::StartWritingOut(writer.file, writer.sent_to_disk,
                              writer.written - writer.sent_to_disk);
    writer.sent_to_disk = writer.written;
  }
  return true;
}

// Hands the buffered bytes on; false when they could not be written (they
// are dropped all the same).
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

// Bytes of lines being copied.
void AppendCopied(WriterState& writer, std::string_view bytes) {
  platform::Error error;
  if (!Append(writer, bytes, error)) Fail(error, "WriteLine");
}

// Reads up to `room` bytes of the file into `into`, decoded when it is read
// as UTF-16. Gives the count, 0 at the end, -1 on failure.
long ReadDecoded(ReaderState& reader, char* into, size_t room, platform::Error& error) {
  if (!reader.utf16) return platform::ReadSome(reader.file, into, room, error);
  Utf16Source& source = *reader.utf16;
  for (;;) {
    size_t used = 0;
    size_t written = source.decoder.Decode(
        std::string_view(source.raw.data() + source.next, source.end - source.next),
        source.exhausted, into, room, used);
    source.next += used;
    if (written > 0 || source.exhausted) return static_cast<long>(written);
    size_t left = source.end - source.next;
    std::memmove(source.raw.data(), source.raw.data() + source.next, left);
    source.next = 0;
    source.end = left;
    long count =
        platform::ReadSome(reader.file, source.raw.data() + left, source.raw.size() - left, error);
    if (count < 0) return -1;
    if (count == 0) source.exhausted = true;
    source.end += static_cast<size_t>(count);
  }
}

// Reads as many bytes as fit after the end of what the buffer holds, and
// adds them to the digest: the one place where a reader reads, so that
// every way of reading a file is digested. Gives the count, 0 at the end.
size_t ReadMore(ReaderState& reader) {
  char* into = reader.buffer.data() + reader.end;
  platform::Error error;
  long count = ReadDecoded(reader, into, reader.buffer.size() - reader.end, error);
  if (count < 0) Fail(error, "ReadLine");
  if (count == 0) reader.exhausted = true;
  size_t read = static_cast<size_t>(count);
  reader.end += read;
  if (!reader.ctrl_z_read) {
    const void* ctrl_z = std::memchr(into, kCtrlZ, read);
    if (ctrl_z != nullptr) {
      read = static_cast<size_t>(static_cast<const char*>(ctrl_z) - into);
      reader.ctrl_z_read = true;
    }
    AddBytes(reader.digester, std::string_view(into, read));
  }
  return static_cast<size_t>(count);
}

// Makes sure at least one unread byte is in the buffer, unless the file is
// exhausted. Gives false at the end of the file. Every read is part of
// reading a line (AtEnd looks at the first byte of the next one).
bool Fill(ReaderState& reader) {
  if (reader.next < reader.end) return true;
  if (reader.end > 0) reader.last_consumed = reader.buffer[reader.end - 1];
  reader.next = reader.end = 0;
  if (reader.exhausted || reader.file == platform::kNoFile) return false;
  return ReadMore(reader) > 0;
}

// Moves the unread bytes to the front of the buffer and reads more after
// them, so that a line that began near the end of the buffer lies whole in
// it. Gives false when nothing more could be read: the buffer is full of
// unread bytes, or the file is exhausted.
bool Refill(ReaderState& reader) {
  size_t unread = reader.end - reader.next;
  if (unread == reader.buffer.size() || reader.exhausted || reader.file == platform::kNoFile)
    return false;
  if (reader.next > 0) reader.last_consumed = reader.buffer[reader.next - 1];
  std::memmove(reader.buffer.data(), reader.buffer.data() + reader.next, unread);
  reader.next = 0;
  reader.end = unread;
  return ReadMore(reader) > 0;
}

// Whether the line at the next unread byte, with the byte after its end,
// lies in the buffer, so that it can be consumed without reading.
bool LineIsWhole(const ReaderState& reader, const char* line_end) {
  return reader.buffer.data() + reader.end - line_end >= 2;
}

void ConsumeLineEnd(ReaderState& reader) {
  unsigned char byte = static_cast<unsigned char>(reader.buffer[reader.next]);
  if (byte == kCtrlZ) return;
  ++reader.next;
  if (byte == kCarriageReturn && Fill(reader) &&
      static_cast<unsigned char>(reader.buffer[reader.next]) == kLineFeed)
    ++reader.next;
}

// Hands the bytes of the next line to `take` piece by piece, as they lie in
// the buffer, then consumes the line end.
template <typename Take>
void TakeLine(ReaderState& reader, Take&& take) {
  while (Fill(reader)) {
    const char* begin = reader.buffer.data() + reader.next;
    const char* stop = reader.buffer.data() + reader.end;
    const char* found = FindLineEnd(begin, stop);
    take(std::string_view(begin, static_cast<size_t>(found - begin)));
    reader.next += static_cast<size_t>(found - begin);
    if (found != stop) {
      ConsumeLineEnd(reader);
      return;
    }
  }
}

TextWriter& LineFlushedWriter(TextWriter& writer, int file) {
  WriterState& state = *writer.state;
  if (state.buffer.empty()) {
    state.file = file;
    state.buffer.resize(kConsoleBufferSize);
    state.flush_each_line = true;
  }
  return writer;
}

TextWriter& ConsoleWriter() {
  static TextWriter console;
  return LineFlushedWriter(console, platform::kStandardOutput);
}

// Keeps what `writer` is given in `sink` instead (nullptr: the file again).
void CaptureWriter(TextWriter& writer, std::string* sink) {
  WriterState& state = *writer.state;
  state.used = 0;
  state.memory = sink;
}

}  // namespace

TextReader::TextReader() : state(std::make_unique<ReaderState>()) {}
TextReader::~TextReader() = default;
TextWriter::TextWriter() : state(std::make_unique<WriterState>()) {}
TextWriter::~TextWriter() = default;

namespace {

// A reader's buffer, made before its file is opened, and its position at
// the start.
ReaderState& StartReading(TextReader& reader) {
  ReaderState& state = *reader.state;
  state.buffer.resize(kFileBufferSize);
  state.next = state.end = 0;
  state.exhausted = false;
  state.digester = {};
  state.ctrl_z_read = false;
  state.last_consumed = '\n';
  state.utf16.reset();
  return state;
}

}  // namespace

bool OpenForReading(TextReader& reader, const TextLine& name) {
  ReaderState& state = StartReading(reader);
  state.file = platform::OpenFileForReading(name, false, reader.failure);
  return state.file != platform::kNoFile;
}

bool OpenRegularForReading(TextReader& reader, const TextLine& name,
                           platform::FileIdentity& identity) {
  ReaderState& state = StartReading(reader);
  int file = platform::OpenFileForReading(name, true, reader.failure);
  if (file == platform::kNoFile) return false;
  bool identified = platform::IdentifyFile(file, identity, reader.failure);
  if (!identified || !identity.regular) {
    if (identified)
      reader.failure = platform::OwnError("fstat", platform::OwnFault::kNotRegularFile);
    platform::Error ignored;
    platform::CloseFile(file, ignored);
    return false;
  }
  state.file = file;
  return true;
}

platform::FileIdentity CurrentIdentity(TextReader& reader) {
  platform::FileIdentity identity;
  platform::Error error;
  if (!platform::IdentifyFile(reader.state->file, identity, error)) Fail(error, "ReadLine");
  return identity;
}

namespace {

// Counts the lines of the bytes after a Ctrl-Z, piece by piece.
struct TailCounter {
  size_t line_ends = 0, length = 0;  // of the line being counted
  bool first = true, cr = false, more_than_marks = false;

  void Add(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r' || (c == '\n' && !cr)) {
        if (!first || length > 0) ++line_ends;
        first = false;
        length = 0;
      } else if (c != '\n') {
        ++length;
        if (c != kCtrlZ && c != '\0') more_than_marks = true;
      }
      cr = c == '\r';
    }
  }
  size_t Lines() const { return more_than_marks ? line_ends + (length > 0 ? 1 : 0) : 0; }
};

}  // namespace

std::string LinesFollowing(const CtrlZTail& tail) {
  return std::to_string(tail.lines) + (tail.lines == 1 ? " line follows it" : " lines follow it");
}

CtrlZTail ReadToEnd(TextReader& reader) {
  ReaderState& state = *reader.state;
  CtrlZTail tail;
  tail.reached = state.next < state.end && state.buffer[state.next] == kCtrlZ;
  if (tail.reached) {
    char before = state.next > 0 ? state.buffer[state.next - 1] : state.last_consumed;
    tail.opens_line = before == '\r' || before == '\n';
  }
  while (!state.exhausted && !state.ctrl_z_read && state.file != platform::kNoFile) {
    state.next = state.end = 0;
    ReadMore(state);
  }
  // The Ctrl-Z lies in the buffer, if the file has one.
  const void* ctrl_z = state.ctrl_z_read ? std::memchr(state.buffer.data() + state.next, kCtrlZ,
                                                       state.end - state.next)
                                         : nullptr;
  if (ctrl_z != nullptr) {
    TailCounter counter;
    const char* after = static_cast<const char*>(ctrl_z) + 1;
    counter.Add(
        std::string_view(after, static_cast<size_t>(state.buffer.data() + state.end - after)));
    while (!state.exhausted && state.file != platform::kNoFile) {
      state.next = state.end = 0;
      ReadMore(state);
      counter.Add(std::string_view(state.buffer.data(), state.end));
    }
    tail.lines = counter.Lines();
  }
  state.next = state.end = 0;
  return tail;
}

ContentDigest DigestOfRead(const TextReader& reader) {
  return DigestOf(reader.state->digester);
}

bool ReadAsUtf16IfItIs(TextReader& reader) {
  ReaderState& state = *reader.state;
  Fill(state);
  Utf16Form form = Utf16FormOf(BufferedBytes(reader));
  if (form == Utf16Form::kNone) return false;
  // What was read so far is code units: it is decoded from the start.
  auto source = std::make_unique<Utf16Source>();
  source->decoder.big_endian = form == Utf16Form::kBigEndian;
  source->raw.resize(state.buffer.size());
  source->end = state.end - state.next;
  std::memcpy(source->raw.data(), state.buffer.data() + state.next, source->end);
  source->exhausted = state.exhausted;
  state.utf16 = std::move(source);
  state.next = state.end = 0;
  state.exhausted = false;
  state.ctrl_z_read = false;
  state.digester = {};
  return true;
}

bool AtEnd(TextReader& reader) {
  ReaderState& state = *reader.state;
  return !Fill(state) || static_cast<unsigned char>(state.buffer[state.next]) == kCtrlZ;
}

TextLine ReadLine(TextReader& reader, size_t keep) {
  TextLine line;
  ReadLineInto(reader, line, keep);
  return line;
}

void ReadLineInto(TextReader& reader, TextLine& line, size_t keep) {
  line.clear();
  TakeLine(*reader.state, [&](std::string_view piece) {
    line.append(piece.substr(0, keep - std::min(keep, line.size())));
  });
}

std::string_view ReadLineView(TextReader& reader, TextLine& scratch, size_t keep) {
  ReaderState& state = *reader.state;
  bool refilled = false;
  while (Fill(state)) {
    const char* begin = state.buffer.data() + state.next;
    const char* found = FindLineEnd(begin, state.buffer.data() + state.end);
    // The byte after the line end lies in the buffer too, so consuming the
    // line end reads nothing and the view stays valid.
    if (LineIsWhole(state, found)) {
      size_t length = static_cast<size_t>(found - begin);
      state.next += length;
      ConsumeLineEnd(state);
      return std::string_view(begin, std::min(length, keep));
    }
    if (refilled || !Refill(state)) break;
    refilled = true;
  }
  ReadLineInto(reader, scratch, keep);
  return scratch;
}

std::string_view BufferedBytes(TextReader& reader) {
  ReaderState& state = *reader.state;
  return std::string_view(state.buffer.data() + state.next, state.end - state.next);
}

void ConsumeBufferedLine(TextReader& reader, size_t length) {
  ReaderState& state = *reader.state;
  state.next += length;
  ConsumeLineEnd(state);
}

void SkipLine(TextReader& reader) {
  TakeLine(*reader.state, [](std::string_view) {});
}

void Close(TextReader& reader) {
  ReaderState& state = *reader.state;
  int file = state.file;
  state.file = platform::kNoFile;
  state.buffer = {};
  platform::Error error;
  if (file != platform::kNoFile && !platform::CloseFile(file, error)) Fail(error, "Close");
}

bool LeadsToFile(const TextLine& name, const platform::FileIdentity& identity) {
  platform::Error error;
  std::string resolved;
  // A name that is no regular file, or none yet, is not that file; and
  // only a regular file is ever opened here.
  if (name.empty() || !platform::ResolveTarget(name, resolved, error)) return false;
  int file = platform::OpenFileForReading(resolved, true, error);
  if (file == platform::kNoFile) return false;
  platform::FileIdentity found;
  bool same = platform::IdentifyFile(file, found, error) && identity.regular && found.regular &&
              found.device == identity.device && found.file_number == identity.file_number;
  platform::CloseFile(file, error);
  return same;
}

bool OpenForWriting(TextWriter& writer, const TextLine& name) {
  if (name.empty()) {
    writer.failure = platform::SystemError("open", ENOENT);
    return false;
  }
  // Everything is made before the temporary file is, so that running out
  // of memory can never leave it behind.
  WriterState& state = *writer.state;
  state.buffer.resize(kFileBufferSize);
  state.used = 0;
  std::string target;
  if (!platform::ResolveTarget(name, target, writer.failure)) return false;
  std::string temp_name;
  temp_name.reserve(target.size() + 32);
  state.temp_name.reserve(temp_name.capacity());
  int file = platform::CreateFileBeside(target, temp_name, writer.failure);
  if (file == platform::kNoFile) return false;
  state.file = file;
  state.temp_name.swap(temp_name);
  state.target_name.swap(target);
  return true;
}

void ExpectLength(TextWriter& writer, unsigned long long length) {
  WriterState& state = *writer.state;
  if (state.file != platform::kNoFile && state.written == 0)
    state.reserved = platform::ReserveStorage(state.file, length);
}

void CopyLine(TextReader& reader, TextWriter& writer) {
  TakeLine(*reader.state, [&](std::string_view piece) { AppendCopied(*writer.state, piece); });
  WriteText(writer, {}, true);
}

namespace {

// Copies the run of whole lines at the reader's next byte that end in a
// lone LF or a lone CR, the first ending at `found`, each written with CR
// LF; they go through the writer's buffer, since their line ends change.
// Stops at a line that ends otherwise, lies not whole in the buffer or
// would not fit the writer's buffer. Gives whether it copied a line.
bool CopyOtherEndedRun(ReaderState& reader, WriterState& writer, const char* found) {
  if (writer.buffer.empty()) writer.buffer.resize(kConsoleBufferSize);
  const char* line = reader.buffer.data() + reader.next;
  const char* stop = reader.buffer.data() + reader.end;
  const char* first = line;
  for (;;) {
    if (stop - found < 2) break;  // the byte after the line end decides it
    unsigned char end = static_cast<unsigned char>(*found);
    if (end == kCtrlZ || (end == kCarriageReturn && found[1] == '\n')) break;
    size_t length = static_cast<size_t>(found - line);
    if (writer.buffer.size() - writer.used < length + 2) {
      if (length + 2 > writer.buffer.size()) break;
      platform::Error error;
      if (!Flush(writer, error)) Fail(error, "WriteLine");
    }
    char* out = writer.buffer.data() + writer.used;
    std::memcpy(out, line, length);
    out[length] = '\r';
    out[length + 1] = '\n';
    writer.used += length + 2;
    line = found + 1;
    found = FindLineEnd(line, stop);
  }
  reader.next = static_cast<size_t>(line - reader.buffer.data());
  return line != first;
}

}  // namespace

void CopyRemainingLines(TextReader& reader, TextWriter& writer) {
  ReaderState& state = *reader.state;
  while (!AtEnd(reader)) {
    const char* begin = state.buffer.data() + state.next;
    const char* stop = state.buffer.data() + state.end;
    const char* found = FindLineEnd(begin, stop);
    if (!LineIsWhole(state, found)) {
      // The line may go on past the end of the buffer, and then is had
      // whole if it fits.
      if (state.next > 0 && Refill(state)) continue;
      CopyLine(reader, writer);
      continue;
    }
    if (found[0] != '\r' || found[1] != '\n') {
      // Lines that end in LF or CR alone, as many images are written.
      if (!CopyOtherEndedRun(state, *writer.state, found)) CopyLine(reader, writer);
      continue;
    }
    size_t length = static_cast<size_t>(CrLfRunEnd(begin, stop) - begin);
    AppendCopied(*writer.state, std::string_view(begin, length));
    state.next += length;
  }
}

bool Close(TextWriter& writer) {
  WriterState& state = *writer.state;
  platform::Error error;
  if (!Flush(state, error) ||
      (state.reserved && !platform::TrimFile(state.file, state.written, error)) ||
      !platform::SyncFile(state.file, error))
    Fail(error, "Close");
  int file = state.file;
  state.file = platform::kNoFile;
  if (!platform::CloseFile(file, error)) Fail(error, "Close");
  if (!platform::RenameOver(state.temp_name, state.target_name, writer.failure)) return false;
  platform::UnwatchTemporaryFile();
  state.temp_name.clear();
  return true;
}

void WriteText(TextWriter& writer, std::string_view text, bool end_line) {
  WriterState& state = *writer.state;
  platform::Error error;
  if (!Append(state, text, error) || (end_line && !Append(state, "\r\n", error)) ||
      (state.flush_each_line && !Flush(state, error))) {
    if (state.failures_ignored) return;  // what did not go out is dropped
    Fail(error, end_line ? "WriteLine" : "Write");
  }
}

void WriteNamedText(TextWriter& writer, const NamedText& line, bool end_line) {
  WriterState& state = *writer.state;
  std::string_view text = line.text;
  size_t done = 0;
  for (const auto& [start, length] : line.names) {
    WriteText(writer, text.substr(done, start - done), false);
    std::string_view name = text.substr(start, length);
    done = start + length;
    platform::Error error;
    if (state.memory != nullptr) {
      state.memory->append(name);  // kept as the tool holds it
    } else if (!state.temp_name.empty()) {
      WriteText(writer, name, false);  // a file keeps names as the tool holds them
    } else if (!Flush(state, error) || !platform::WriteName(state.file, name, error)) {
      if (!state.failures_ignored) Fail(error, end_line ? "WriteLine" : "Write");
    }
  }
  WriteText(writer, text.substr(done), end_line);
}

TextWriter& StandardOutput() {
  return ConsoleWriter();
}

TextWriter& StandardError() {
  static TextWriter writer;
  writer.state->failures_ignored = true;
  return LineFlushedWriter(writer, platform::kStandardError);
}

void CaptureConsole(std::string* sink) {
  CaptureWriter(ConsoleWriter(), sink);
}

void CaptureStandardError(std::string* sink) {
  CaptureWriter(StandardError(), sink);
}

CapturedOutput::CapturedOutput() {
  CaptureConsole(&output);
  CaptureStandardError(&errors);
}

CapturedOutput::~CapturedOutput() {
  CaptureStandardError(nullptr);
  CaptureConsole(nullptr);
}

void WriteRuntimeFailure(const RuntimeFailure& failure, TextWriter& console_writer) {
  WriterState& console = *console_writer.state;
  char line[64];
  int length = std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", failure.error,
                             failure.operation);
  try {
    // What cannot be written is dropped: the line is the run's last word.
    platform::Error ignored;
    Flush(console, ignored);
    Append(console, std::string_view(line, static_cast<size_t>(length)), ignored);
    Flush(console, ignored);
  } catch (...) {
    console.used = 0;  // out of memory for a captured console
  }
}

}  // namespace vold
