// What an open text file holds, and the steps of reading and writing that
// the text-file modules share: text_reader.cpp reads, text_writer.cpp
// buffers what is written, atomic_writer.cpp and console.cpp make the two
// kinds of writer, line_copy.cpp copies from a reader's buffer into a
// writer's, and runtime_failure.cpp ends the console. Only they include this
// header; the stages hold a TextReader or a TextWriter and look no further.
#ifndef VOLD_KRT_RUN_TEXT_FILE_STATE_H_
#define VOLD_KRT_RUN_TEXT_FILE_STATE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "run/byte_scan.h"
#include "run/content_digest.h"
#include "run/platform.h"
#include "run/utf16_text.h"

namespace vold {

// The buffer of the console's writers, and the least a writer's buffer
// holds.
constexpr size_t kConsoleBufferSize = 4096;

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
  size_t next = 0;                       // the next unread byte in buffer
  size_t end = 0;                        // one past the last byte read into buffer
  unsigned long long buffer_offset = 0;  // where in the file buffer[0] lies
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

// Standard output or standard error, flushed at the end of every line.
struct ConsoleFile {
  bool failures_ignored = false;  // standard error: a message is never worth a run
  std::string* memory = nullptr;  // when set, output is kept here instead
};

// A file written beside its target, which Close puts in the target's place.
struct TemporaryFile {
  std::string name;  // empty until the file is made, and once it is in place
  std::string target_name;
  unsigned long long written = 0;       // bytes handed to the file so far
  unsigned long long sent_to_disk = 0;  // bytes the disk was asked to take
  bool reserved = false;                // the file is longer than written until Close
};

struct WriterState {
  int file = platform::kNoFile;
  ByteBuffer buffer;
  size_t used = 0;
  // What the writer writes to: nothing yet, the console, or a temporary file.
  std::variant<std::monostate, ConsoleFile, TemporaryFile> kind;

  // Removes a temporary file that was never put in its target's place.
  ~WriterState();
};

// The reader's steps (text_reader.cpp).

// Makes sure at least one unread byte is in the buffer, unless the file is
// exhausted. Gives false at the end of the file. Every read is part of
// reading a line (AtEnd looks at the first byte of the next one).
bool Fill(ReaderState& reader);
// Moves the unread bytes to the front of the buffer and reads more after
// them, so that a line that began near the end of the buffer lies whole in
// it. Gives false when nothing more could be read: the buffer is full of
// unread bytes, or the file is exhausted.
bool Refill(ReaderState& reader);
// Consumes the line end at the next unread byte; a Ctrl-Z stays.
void ConsumeLineEnd(ReaderState& reader);

// Whether the line at the next unread byte, with the byte after its end,
// lies in the buffer, so that it can be consumed without reading.
inline bool LineIsWhole(const ReaderState& reader, const char* line_end) {
  return reader.buffer.data() + reader.end - line_end >= 2;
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

// The writer's steps (text_writer.cpp).

// Hands the buffered bytes on; false, with `error` filled, when they could
// not be written (they are dropped all the same).
bool Flush(WriterState& writer, platform::Error& error);
// Adds `bytes` to what the writer holds, handing on what does not fit;
// false, with `error` filled, when that could not be written.
bool Append(WriterState& writer, std::string_view bytes, platform::Error& error);

}  // namespace vold

#endif  // VOLD_KRT_RUN_TEXT_FILE_STATE_H_
