/*
 * Reads a file line by line through one buffer, giving lines either as views into the buffer or as
 * copies. Fill and Refill move the window `next`..`end` over the file, and ReadMore, which both go
 * through, decodes UTF-16 and digests the bytes. Since each of them overwrites the buffer,
 * `buffer_offset` and `last_consumed` carry the position and the byte before it across reads. A
 * digest key and the check for UTF-16 come after opening and before the first line is consumed.
 * ReadToEnd then reads what is left, so that the digest is complete.
 */
#include "run/text_reader.h"

#include <algorithm>
#include <cstring>

#include "run/byte_scan.h"
#include "run/runtime_failure.h"
#include "run/text_file_state.h"
#include "run/utf16_text.h"

namespace vold {

namespace {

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
    // A decode that gives nothing is no end while the file has more, so 0 is returned only once
    // the source is exhausted.
    if (written > 0 || source.exhausted) return static_cast<long>(written);
    size_t left = source.end - source.next;
    // Bytes the decoder did not take stay in front of the next read, so that a character split
    // between two reads is joined.
    std::memmove(source.raw.data(), source.raw.data() + source.next, left);
    source.next = 0;
    source.end = left;
    long count =
        platform::ReadSome(reader.file, source.raw.data() + left, source.raw.size() - left, error);
    if (count < 0) return -1;
    // No return yet: the decoder runs once more, now told that nothing follows the bytes left
    // over.
    if (count == 0) source.exhausted = true;
    source.end += static_cast<size_t>(count);
  }
}

// Reads as many bytes as fit after the end of what the buffer holds, and
// adds them to the digest: the one place where a reader reads, so that
// every way of reading a file is digested. Gives the count, 0 at the end.
size_t ReadMore(ReaderState& reader) {
  // Callers leave room after `end`; with none, a read of 0 bytes would pass for the end of the
  // file.
  char* into = reader.buffer.data() + reader.end;
  platform::Error error;
  long count = ReadDecoded(reader, into, reader.buffer.size() - reader.end, error);
  if (count < 0) ThrowRuntimeFailure(error, "ReadLine");
  if (count == 0) reader.exhausted = true;
  size_t read = static_cast<size_t>(count);
  reader.end += read;
  // Only the digest stops at the Ctrl-Z. If "ab", Ctrl-Z and "cd" are read, "ab" is digested, but
  // all 5 bytes stay in the buffer and are counted in the result.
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

// A reader's buffer, made before its file is opened, and its position at
// the start.
ReaderState& StartReading(TextReader& reader) {
  ReaderState& state = *reader.state;
  state.buffer.resize(kFileBufferSize);
  state.next = state.end = 0;
  state.buffer_offset = 0;
  state.exhausted = false;
  // This drops any key set before, so DigestReadsWith has to follow the opening.
  state.digester = ContentDigester{};
  state.ctrl_z_read = false;
  state.last_consumed = '\n';
  state.utf16.reset();
  return state;
}

// Counts the lines of the bytes after a Ctrl-Z, piece by piece.
struct TailCounter {
  size_t line_ends = 0, length = 0;  // of the line being counted
  bool first = true, cr = false, more_than_marks = false;

  void Add(std::string_view bytes) {
    for (char c : bytes) {
      // An LF right after a CR ends no second line; `cr` outlives the call, so a pair split
      // between two pieces still counts once.
      if (c == '\r' || (c == '\n' && !cr)) {
        // A line end directly after the Ctrl-Z closes the Ctrl-Z's own line and is not counted.
        // After it, CR LF "ab" CR LF "cd" gives one line end and a length of 2, so Lines gives 2.
        if (!first || length > 0) ++line_ends;
        first = false;
        length = 0;
      } else if (c != '\n') {
        ++length;
        // A tail of nothing but Ctrl-Z, NUL and line ends is padding, for which Lines gives 0.
        if (c != kCtrlZ && c != '\0') more_than_marks = true;
      }
      cr = c == '\r';
    }
  }
  size_t Lines() const { return more_than_marks ? line_ends + (length > 0 ? 1 : 0) : 0; }
};

}  // namespace

// Reads only when no byte is unread, and then overwrites the buffer, which ends the life of views
// into it. At the end of the file it can be called again without effect, since `end` is 0 by then.
bool Fill(ReaderState& reader) {
  if (reader.next < reader.end) return true;
  if (reader.end > 0) reader.last_consumed = reader.buffer[reader.end - 1];
  reader.buffer_offset += reader.end;
  reader.next = reader.end = 0;
  if (reader.exhausted || reader.file == platform::kNoFile) return false;
  return ReadMore(reader) > 0;
}

bool Refill(ReaderState& reader) {
  size_t unread = reader.end - reader.next;
  // A buffer full of unread bytes has no room, and ReadMore would take that for the end of the
  // file.
  if (unread == reader.buffer.size() || reader.exhausted || reader.file == platform::kNoFile)
    return false;
  if (reader.next > 0) reader.last_consumed = reader.buffer[reader.next - 1];
  // With `next` 5 and `end` 8, the 3 unread bytes move to the front and the buffer now starts 5
  // bytes further on in the file.
  reader.buffer_offset += reader.next;
  std::memmove(reader.buffer.data(), reader.buffer.data() + reader.next, unread);
  reader.next = 0;
  reader.end = unread;
  return ReadMore(reader) > 0;
}

void ConsumeLineEnd(ReaderState& reader) {
  unsigned char byte = static_cast<unsigned char>(reader.buffer[reader.next]);
  // The Ctrl-Z is left unread, so that AtEnd stays true however often a line is asked for.
  if (byte == kCtrlZ) return;
  ++reader.next;
  // When the CR is the buffer's last byte, Fill reads on to look for its LF, which replaces the
  // buffer. Callers that hold a view check LineIsWhole first.
  if (byte == kCarriageReturn && Fill(reader) &&
      static_cast<unsigned char>(reader.buffer[reader.next]) == kLineFeed)
    ++reader.next;
}

TextReader::TextReader() : state(std::make_unique<ReaderState>()) {}
TextReader::~TextReader() = default;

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
  // The identity is asked of the open file, not of the name, so it is that of the very file being
  // read.
  bool identified = platform::IdentifyFile(file, identity, reader.failure);
  if (!identified || !identity.regular) {
    // If identifying failed, `failure` already holds that error and is kept.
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
  if (!platform::IdentifyFile(reader.state->file, identity, error))
    ThrowRuntimeFailure(error, "ReadLine");
  return identity;
}

CtrlZTail ReadToEnd(TextReader& reader) {
  ReaderState& state = *reader.state;
  CtrlZTail tail;
  // Looks only at what is buffered, so AtEnd should have been called just before to bring the next
  // byte in.
  tail.reached = state.next < state.end && state.buffer[state.next] == kCtrlZ;
  if (tail.reached) {
    char before = state.next > 0 ? state.buffer[state.next - 1] : state.last_consumed;
    // `last_consumed` starts as LF, so a Ctrl-Z that is the file's first byte opens a line too;
    // one after "ab" does not.
    tail.opens_line = before == '\r' || before == '\n';
  }
  // Unread bytes can be dropped here because ReadMore has digested them already. The loop stops
  // with the read that brings in the Ctrl-Z.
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
    // The rest is read only to count its lines; the digest has ended at the Ctrl-Z.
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

void DigestReadsWith(TextReader& reader, std::shared_ptr<const DigestKey> key) {
  // The digest starts anew, so bytes read before this call would be missing from it.
  reader.state->digester = ContentDigester{std::move(key)};
}

ContentDigest DigestOfRead(const TextReader& reader) {
  return DigestOf(reader.state->digester);
}

bool ReadAsUtf16IfItIs(TextReader& reader) {
  ReaderState& state = *reader.state;
  // The same first bytes decide however the file comes: a pipe may give
  // them one at a time.
  if (Fill(state))
    while (state.end - state.next < kUtf16SampleSize && Refill(state)) {
    }
  Utf16Form form = Utf16FormOf(BufferedBytes(reader));
  if (form == Utf16Form::kNone) return false;
  // What was read so far is code units: it is decoded from the start.
  auto source = std::make_unique<Utf16Source>();
  // Decoding starts at `next`, so no line may have been consumed before this.
  source->decoder.big_endian = form == Utf16Form::kBigEndian;
  source->raw.resize(state.buffer.size());
  source->end = state.end - state.next;
  std::memcpy(source->raw.data(), state.buffer.data() + state.next, source->end);
  source->exhausted = state.exhausted;
  state.utf16 = std::move(source);
  state.next = state.end = 0;
  state.buffer_offset = 0;
  // The source keeps its own `exhausted`: a short file may be read to its end while none of its
  // decoded text has been handed out.
  state.exhausted = false;
  // The byte seen as Ctrl-Z may have been half of a code unit.
  state.ctrl_z_read = false;
  // The digest restarts with the same key and from here on covers the decoded bytes.
  state.digester = ContentDigester{state.digester.key};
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
    // With `keep` 5 and 3 bytes held, a piece of 4 adds 2 and later pieces add none, yet the whole
    // line is consumed.
    line.append(piece.substr(0, keep - std::min(keep, line.size())));
  });
}

// The view points into the buffer or into `scratch`, so it lasts only until the next read or the
// next change to `scratch`.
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
    // One refill puts the line at the buffer's front. If it is still not whole, being too long,
    // cut by a short read or last in the file, it is copied into `scratch`; nothing of it has been
    // consumed yet.
    if (refilled || !Refill(state)) break;
    refilled = true;
  }
  ReadLineInto(reader, scratch, keep);
  return scratch;
}

unsigned long long ReadOffset(const TextReader& reader) {
  // For a file read as UTF-16 this counts decoded bytes, not bytes on disk.
  return reader.state->buffer_offset + reader.state->next;
}

LineEnding LastLineEnding(const TextReader& reader, size_t line_end_length) {
  const ReaderState& state = *reader.state;
  if (line_end_length == 2) return LineEnding::kCrLf;
  if (line_end_length != 1) return LineEnding::kNone;
  // To be asked right after the line is consumed. A lone CR at the buffer's end has been
  // overwritten by then, and `last_consumed` holds it.
  char before = state.next > 0 ? state.buffer[state.next - 1] : state.last_consumed;
  return before == '\r' ? LineEnding::kCr : LineEnding::kLf;
}

std::string_view BufferedBytes(TextReader& reader) {
  ReaderState& state = *reader.state;
  return std::string_view(state.buffer.data() + state.next, state.end - state.next);
}

void ConsumeBufferedLine(TextReader& reader, size_t length) {
  ReaderState& state = *reader.state;
  // The byte at `length` must be a line end or Ctrl-Z within the buffer, as ConsumeLineEnd looks
  // at it unchecked.
  state.next += length;
  ConsumeLineEnd(state);
}

void SkipLine(TextReader& reader) {
  TakeLine(*reader.state, [](std::string_view) {});
}

void Close(TextReader& reader) {
  ReaderState& state = *reader.state;
  int file = state.file;
  // Cleared before closing, so that a failure thrown below leaves no closed file behind to be
  // closed again.
  state.file = platform::kNoFile;
  state.buffer = {};
  platform::Error error;
  if (file != platform::kNoFile && !platform::CloseFile(file, error))
    ThrowRuntimeFailure(error, "Close");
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
  // Device and file number are compared rather than names, so a link or another spelling of the
  // path is recognised.
  bool same = platform::IdentifyFile(file, found, error) && identity.regular && found.regular &&
              found.device == identity.device && found.file_number == identity.file_number;
  platform::CloseFile(file, error);
  return same;
}

bool NamesFileRead(const TextLine& name, const TextLine& read_name,
                   const platform::FileIdentity& identity) {
  if (!identity.regular) return false;  // a pipe or a device: nothing a run could replace
  // The paths are compared as well, since the name may lead to a different file by now, as when
  // the file read was replaced under the same name.
  if (LeadsToFile(name, identity)) return true;
  const std::string path = platform::ResolvedPath(name);
  // Two names that resolve to nothing both give an empty path and must not count as the same.
  return !path.empty() && path == platform::ResolvedPath(read_name);
}

}  // namespace vold
