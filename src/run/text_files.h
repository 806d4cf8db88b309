// Text files and the console: how the tool reads a line, writes a line,
// recognises the end of a file, and reports a failure that ends the run.
//
// A line ends at CR (with one LF directly after it), at a lone LF, at a
// Ctrl-Z or at the end of the file. A Ctrl-Z is never consumed: it ends the
// file. Every line written ends in CR LF.
//
// Files are read and written through buffers made when the file is opened,
// so that a file of any size and a line of any length cost no more memory
// than the buffers, and a writer's buffer exists before its file does.
//
// Opening reports failure to the caller. Any later failure (a read, a write,
// a close, the console) throws RuntimeFailure, which the driver turns into
// the "Runtime error" line; a target image that is being written is then
// discarded as the failure unwinds, and the old target stays as it was.
#ifndef VOLD_KRT_RUN_TEXT_FILES_H_
#define VOLD_KRT_RUN_TEXT_FILES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

constexpr size_t kFileBufferSize = 64 << 10;
// An unexpected failure on a file that did open. `error` is the number the
// run exits with (101 for a full disk), `operation` the name of the
// operation that failed.
struct RuntimeFailure {
  int error;
  const char* operation;
};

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

struct TextReader {
  int file = platform::kNoFile;
  ByteBuffer buffer;
  size_t next = 0;  // the next unread byte in buffer
  size_t end = 0;   // one past the last byte read into buffer
  bool exhausted = false;

  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
};

// A file being written. A writer opened by OpenForWriting writes into a
// temporary file beside its target; only Close puts it in the target's place.
struct TextWriter {
  int file = platform::kNoFile;
  ByteBuffer buffer;
  size_t used = 0;
  bool flush_each_line = false;
  std::string* memory = nullptr;  // when set, output is kept here instead
  std::string temp_name;          // empty for the console
  std::string target_name;
  unsigned long long written = 0;       // bytes handed to the file so far
  unsigned long long sent_to_disk = 0;  // bytes the disk was asked to take

  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // A writer that was never closed removes its temporary file.
  ~TextWriter();
};

bool OpenForReading(TextReader& reader, const TextLine& name);
// OpenForReading for a file that is read twice and must be the same file
// both times: only a regular file opens (a pipe, FIFO or device fails with
// platform::kErrorNotRegularFile, without waiting for a writer), and
// `identity` describes it.
bool OpenRegularForReading(TextReader& reader, const TextLine& name,
                           platform::FileIdentity& identity);
// The identity of the open file as it is now.
platform::FileIdentity CurrentIdentity(TextReader& reader);
// True when no bytes remain or the next byte is Ctrl-Z.
bool AtEnd(TextReader& reader);
// The next line, of which at most `keep` bytes are kept.
TextLine ReadLine(TextReader& reader, size_t keep);
// ReadLine into `line`, whose memory is used again.
void ReadLineInto(TextReader& reader, TextLine& line, size_t keep);
// ReadLine, but where the whole line lies in the reader's buffer the line
// is a view of it, valid until the next read; else it is read into
// `scratch`.
std::string_view ReadLineView(TextReader& reader, TextLine& scratch, size_t keep);
// Reads past the next line without keeping it.
void SkipLine(TextReader& reader);
void Close(TextReader& reader);

// Creates a new empty temporary file beside the file `name` leads to (the
// file itself, or where a symbolic link leads). Fails, leaving the reason
// for platform::LastError(), when it cannot be created or when `name` is a
// directory, a dangling link or not a regular file, which is never opened.
bool OpenForWriting(TextWriter& writer, const TextLine& name);
// Copies the next line of `reader` to `writer`, ending it in CR LF, without
// keeping it in memory.
void CopyLine(TextReader& reader, TextWriter& writer);
// CopyLine for every line up to the end of `reader`. Runs of lines that
// already end in CR LF are copied as they lie, in one piece: most images
// are written so, and this is most of what write-back does.
// CopyRemainingLinesPlain is the line-by-line form it must agree with.
void CopyRemainingLines(TextReader& reader, TextWriter& writer);
void CopyRemainingLinesPlain(TextReader& reader, TextWriter& writer);
// Flushes the written bytes to the disk and puts the file in its target's
// place. Write and sync failures throw; false when the file could not be put
// in place, in which case the temporary file is gone, the target is
// unchanged and platform::LastError() says why.
bool Close(TextWriter& writer);

// The console: standard output, flushed at the end of every line so that a
// failure to write it is found at once; or the writer it is routed to.
TextWriter& Console();
// Standard output itself, wherever the console is routed.
TextWriter& StandardOutput();
// Sends the console's lines to `writer` (nullptr: back to standard
// output), for a command whose standard output carries a file.
void RouteConsole(TextWriter* writer);
// Sends console output into `sink` (or back to standard output for
// nullptr); for tests.
void CaptureConsole(std::string* sink);

namespace internal {
void AppendBytes(TextWriter& writer, std::string_view bytes, const char* operation);
void AppendNumber(TextWriter& writer, unsigned long long value, const char* operation);
void EndLine(TextWriter& writer, const char* operation);
void Flush(TextWriter& writer, const char* operation);

template <typename Part>
void AppendPart(TextWriter& writer, const Part& part, const char* operation) {
  if constexpr (std::is_integral_v<Part>) {
    AppendNumber(writer, static_cast<unsigned long long>(part), operation);
  } else {
    AppendBytes(writer, std::string_view(part), operation);
  }
}
}  // namespace internal

// Writes texts and numbers (in decimal) without a line end.
template <typename... Parts>
void Write(TextWriter& writer, const Parts&... parts) {
  (internal::AppendPart(writer, parts, "Write"), ...);
  if (writer.flush_each_line) internal::Flush(writer, "Write");
}

// Writes texts and numbers (in decimal), then CR LF.
template <typename... Parts>
void WriteLine(TextWriter& writer, const Parts&... parts) {
  (internal::AppendPart(writer, parts, "WriteLine"), ...);
  internal::EndLine(writer, "WriteLine");
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_TEXT_FILES_H_
