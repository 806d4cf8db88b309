// Reading a text file line by line. A line ends at CR (with one LF directly
// after it), at a lone LF, at a Ctrl-Z or at the end of the file. A Ctrl-Z
// is never consumed: it ends the file.
//
// A file is read through a buffer made when it is opened, so that a file of
// any size and a line of any length cost no more memory than the buffer.
// Opening reports failure to the caller; a later failure throws
// RuntimeFailure (runtime_failure.h).
#ifndef VOLD_KRT_RUN_TEXT_READER_H_
#define VOLD_KRT_RUN_TEXT_READER_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "run/content_digest.h"
#include "run/ctrl_z_tail.h"
#include "run/line_end.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

// The size of each file's buffer, a reader's or a writer's: large enough
// that reading and writing cost few system calls, small enough that making
// it costs little.
constexpr size_t kFileBufferSize = 256 << 10;

// What an open file needs (its buffer and position); only the text-file
// modules look inside (text_file_state.h).
struct ReaderState;

struct TextReader {
  TextReader();
  ~TextReader();
  std::unique_ptr<ReaderState> state;  // also makes a reader not copyable
  platform::Error failure;             // why the last open failed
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

// Reads the rest of the file up to its end or its first Ctrl-Z without
// looking at it, so that DigestOfRead covers the whole file; no line can
// be read after it. Then reads on to the file's end, past a Ctrl-Z, to tell
// what follows it.
CtrlZTail ReadToEnd(TextReader& reader);
// Digests the bytes read from the file under `key` (see content_digest.h);
// call it before the first read. A reader not told so digests nothing.
void DigestReadsWith(TextReader& reader, std::shared_ptr<const DigestKey> key);
// The digest of the bytes read from the file so far, up to its first
// Ctrl-Z: two readers that each read a file to its end, or ReadToEnd, under
// the same key, have the same digest when they read the same bytes.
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
// How many bytes the reader has read past: where the next unread byte lies
// in the file (in the decoded text for a file read as UTF-16).
unsigned long long ReadOffset(const TextReader& reader);
// The line end of the line just read, whose line end was
// `line_end_length` bytes (the bytes read past for it, less the line's).
LineEnding LastLineEnding(const TextReader& reader, size_t line_end_length);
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
// Whether `name` names the file that the run read as `read_name`, which
// had `identity` then: whether it leads to that file (LeadsToFile), or to
// the path that `read_name` stands for (platform::ResolvedPath). A file
// saved over it since, as most editors save, by renaming a new file over
// it, has a new identity, but is still that file to the user. Nothing names
// a file that was read as anything but a regular file (a pipe).
bool NamesFileRead(const TextLine& name, const TextLine& read_name,
                   const platform::FileIdentity& identity);

}  // namespace vold

#endif  // VOLD_KRT_RUN_TEXT_READER_H_
