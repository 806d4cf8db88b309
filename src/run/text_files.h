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
// a close, the console) throws RuntimeFailure, built at the system call
// that failed; the driver catches it and ends the console with
// WriteRuntimeFailure's "Runtime error" line. A target image that is being
// written is then discarded as the failure unwinds, and the old target
// stays as it was.
#ifndef VOLD_KRT_RUN_TEXT_FILES_H_
#define VOLD_KRT_RUN_TEXT_FILES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/content_digest.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

// The size of each file's buffer: large enough that reading and writing
// cost few system calls, small enough that making it costs little.
constexpr size_t kFileBufferSize = 256 << 10;

// An unexpected failure on a file that did open, built where the system
// call failed. `error` is the number the run exits with (101 for a full
// disk), `operation` the text-file operation it failed in ("ReadLine",
// "WriteLine", "Close", ...).
struct RuntimeFailure {
  int error;
  const char* operation;
};

// What an open file needs (its buffer and position); text_files.cpp alone
// looks inside.
struct ReaderState;
struct WriterState;

struct TextReader {
  TextReader();
  ~TextReader();
  std::unique_ptr<ReaderState> state;  // also makes a reader not copyable
  platform::Error failure;             // why the last open failed
};

// A file being written. A writer opened by OpenForWriting writes into a
// temporary file beside its target; only Close puts it in the target's
// place, and a writer that was never closed removes its temporary file.
struct TextWriter {
  TextWriter();
  ~TextWriter();
  std::unique_ptr<WriterState> state;
  platform::Error failure;  // why the last open, or putting in place, failed
};

// Opens `name`; false, with `reader.failure` saying why, when it cannot.
bool OpenForReading(TextReader& reader, const TextLine& name);
// OpenForReading for a file that is read twice and must be the same file
// both times: only a regular file opens (a pipe, FIFO or device fails with
// platform::OwnFault::kNotRegularFile, without waiting for a writer), and
// `identity` describes it.
bool OpenRegularForReading(TextReader& reader, const TextLine& name,
                           platform::FileIdentity& identity);
// The identity of the open file as it is now.
platform::FileIdentity CurrentIdentity(TextReader& reader);
// What follows the first Ctrl-Z of a file, which ends the file for every
// reader, so that a user can be told what a stray one cuts off.
struct CtrlZTail {
  // How many lines follow it (the rest of its own line counting when not
  // empty); 0 when nothing but the marks of a DOS end (Ctrl-Z, CR, LF and
  // NUL bytes) follows it, or the file has no Ctrl-Z.
  size_t lines = 0;
  // Whether the reader stood at the Ctrl-Z when ReadToEnd began, and then
  // whether it is the first byte of its line.
  bool reached = false;
  bool opens_line = false;
};

// Reads the rest of the file up to its end or its first Ctrl-Z without
// looking at it, so that DigestOfRead covers the whole file; no line can
// be read after it. Then reads on to the file's end, past a Ctrl-Z, to tell
// what follows it.
CtrlZTail ReadToEnd(TextReader& reader);
// "1 line follows it", "35 lines follow it": the tail in words.
std::string LinesFollowing(const CtrlZTail& tail);
// The digest of the bytes read from the file so far, up to its first
// Ctrl-Z: two readers that each read a file to its end, or ReadToEnd, have
// the same digest when they read the same bytes.
ContentDigest DigestOfRead(const TextReader& reader);
// Reads the file from here on as UTF-16 text decoded into UTF-8 (see
// run/utf16_text.h) when it begins as UTF-16 does; call it before the
// first line is read. Gives whether it does.
bool ReadAsUtf16IfItIs(TextReader& reader);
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
// The unread bytes that lie in the reader's buffer now, for a caller that
// can tell where the next line ends without looking for its end.
std::string_view BufferedBytes(TextReader& reader);
// Reads past the next line, which is the first `length` bytes of
// BufferedBytes; its line end and the byte after it must lie there too.
void ConsumeBufferedLine(TextReader& reader, size_t length);
// Reads past the next line without keeping it.
void SkipLine(TextReader& reader);
void Close(TextReader& reader);

// Whether `name` is, or is a symbolic link that leads to, the regular file
// that `identity` describes (the same device and file number: another hard
// link to it counts too), so that a run can refuse to replace a file it
// reads. Opens nothing but a regular file.
bool LeadsToFile(const TextLine& name, const platform::FileIdentity& identity);

// Creates a new empty temporary file beside the file `name` leads to (the
// file itself, or where a symbolic link leads). Fails, with the reason in
// `writer.failure`, when it cannot be created or when `name` is a
// directory, a dangling link or not a regular file, which is never opened.
bool OpenForWriting(TextWriter& writer, const TextLine& name);
// Tells a writer just opened by OpenForWriting that its file will hold
// about `length` bytes, so that a file system that grows a file by moving
// its bytes can make room at once (platform::ReserveStorage). The file
// holds what was written all the same.
void ExpectLength(TextWriter& writer, unsigned long long length);
// Copies the next line of `reader` to `writer`, ending it in CR LF, without
// keeping it in memory.
void CopyLine(TextReader& reader, TextWriter& writer);
// CopyLine for every line up to the end of `reader`. Runs of lines that
// already end in CR LF are copied as they lie, in one piece: most images
// are written so, and this is most of what write-back does. Runs of lines
// that end in LF or CR alone are copied in one pass through the writer's
// buffer. Whatever it copies, it writes what CopyLine for each line would.
void CopyRemainingLines(TextReader& reader, TextWriter& writer);
// Flushes the written bytes to the disk and puts the file in its target's
// place. Write and sync failures throw; false when the file could not be put
// in place, in which case the target is unchanged, `writer.failure` says
// why, and the temporary file goes with the writer.
bool Close(TextWriter& writer);

// Writes `text` as it is, then CR LF when `end_line`; the one writer that
// Write and WriteLine call.
void WriteText(TextWriter& writer, std::string_view text, bool end_line);

// Standard output, flushed at the end of every line so that a failure to
// write it is found at once. A run's console lines go here, or where the
// run's sink sends them (ConsoleOf in diagnostics.h).
TextWriter& StandardOutput();
// Standard error, flushed at the end of every line. A failure to write it
// is ignored, also where the console is routed to it: no message is worth
// ending a run over, and what the run writes elsewhere stays right.
TextWriter& StandardError();
// Keeps what is written to standard output (or standard error) in `sink`
// instead, or writes it to the file again for nullptr; for tests.
void CaptureConsole(std::string* sink);
void CaptureStandardError(std::string* sink);

// Keeps what goes to standard output and to standard error in `output` and
// `errors` for as long as it lives, and then sends both back to their
// files, also when a failure unwinds past it.
struct CapturedOutput {
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string output;
  std::string errors;
};

// Ends the output of `console` after `failure`: what it still holds is
// written, then "Runtime error NNN at OPERATION.". Never throws, since the
// console itself may be what failed.
void WriteRuntimeFailure(const RuntimeFailure& failure, TextWriter& console);

// A file name inside a line. Standard output and standard error write it
// through the system (platform::WriteName), which shows it there in the
// form the user typed it in; every other byte of a line is written as it
// is, so that the bytes of values pass unchanged.
struct FileName {
  std::string_view text;
};

// Where a name lies in a text: its first byte and its length.
using NamePlace = std::pair<size_t, size_t>;

// A text, and where the file names in it lie.
struct NamedText {
  std::string text;
  std::vector<NamePlace> names{};
};

// The parts of a line: texts as they are, numbers in decimal, file names.
inline void AppendPart(NamedText& line, std::string_view text) {
  line.text.append(text);
}
template <typename Number>
requires std::is_integral_v<Number>
void AppendPart(NamedText& line, Number number) {
  line.text.append(std::to_string(static_cast<unsigned long long>(number)));
}
inline void AppendPart(NamedText& line, FileName name) {
  line.names.emplace_back(line.text.size(), name.text.size());
  line.text.append(name.text);
}

inline void AppendPart(NamedText& line, const NamedText& part) {
  for (const auto& [start, length] : part.names)
    line.names.emplace_back(line.text.size() + start, length);
  line.text.append(part.text);
}

// The parts gathered into one text.
template <typename... Parts>
NamedText Named(const Parts&... parts) {
  NamedText text;
  (AppendPart(text, parts), ...);
  return text;
}

// WriteText for a text with names in it: the names go through
// platform::WriteName on standard output and standard error.
void WriteNamedText(TextWriter& writer, const NamedText& line, bool end_line);

// Writes texts, file names and numbers (in decimal) without a line end.
template <typename... Parts>
void Write(TextWriter& writer, const Parts&... parts) {
  NamedText text;
  (AppendPart(text, parts), ...);
  WriteNamedText(writer, text, false);
}

// Writes texts, file names and numbers (in decimal), then CR LF.
template <typename... Parts>
void WriteLine(TextWriter& writer, const Parts&... parts) {
  NamedText line;
  (AppendPart(line, parts), ...);
  WriteNamedText(writer, line, true);
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_TEXT_FILES_H_
