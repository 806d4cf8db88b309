#include "run/line_copy.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "run/byte_scan.h"
#include "run/runtime_failure.h"
#include "run/text_file_state.h"

namespace vold {

namespace {

// Bytes of lines being copied.
void AppendCopied(WriterState& writer, std::string_view bytes) {
  platform::Error error;
  if (!Append(writer, bytes, error)) ThrowRuntimeFailure(error, "WriteLine");
}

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
      if (!Flush(writer, error)) ThrowRuntimeFailure(error, "WriteLine");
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

void CopyLine(TextReader& reader, TextWriter& writer) {
  TakeLine(*reader.state, [&](std::string_view piece) { AppendCopied(*writer.state, piece); });
  WriteText(writer, {}, true);
}

void CopyUniformLines(TextReader& reader, TextWriter& writer, const UniformLines& lines) {
  ReaderState& state = *reader.state;
  if (lines.ending == LineEnding::kNone || ReadOffset(reader) != lines.begin) return;
  WriterState& out = *writer.state;
  if (out.buffer.empty()) out.buffer.resize(kConsoleBufferSize);
  const char ending = lines.ending == LineEnding::kCr ? '\r' : '\n';
  for (unsigned long long left = lines.end - lines.begin; left > 0 && Fill(state);) {
    const char* begin = state.buffer.data() + state.next;
    size_t count = static_cast<size_t>(std::min<unsigned long long>(left, state.end - state.next));
    if (lines.ending == LineEnding::kCrLf) {
      AppendCopied(out, std::string_view(begin, count));
    } else {
      // Each byte may become two, and the copy writes beyond its end.
      if (out.buffer.size() - out.used < 2 * std::min<size_t>(count, kCopySlack) + kCopySlack) {
        platform::Error error;
        if (!Flush(out, error)) ThrowRuntimeFailure(error, "WriteLine");
      }
      count = std::min(count, (out.buffer.size() - out.used - kCopySlack) / 2);
      char* end = CopyGivingCrLf(begin, begin + count, ending, out.buffer.data() + out.used);
      out.used = static_cast<size_t>(end - out.buffer.data());
    }
    state.next += count;
    left -= count;
  }
}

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

}  // namespace vold
