// Writing text: texts, file names and numbers, and lines that end in
// CR LF. A writer holds what it is given in a buffer made before its file
// is, and hands it on when the buffer is full, at the end of a console
// line, and when the file is closed. It writes to a file beside its target
// (atomic_writer.h) or to the console (console.h). A failure to write
// throws RuntimeFailure (runtime_failure.h).
#ifndef VOLD_KRT_RUN_TEXT_WRITER_H_
#define VOLD_KRT_RUN_TEXT_WRITER_H_

#include <memory>
#include <string_view>

#include "run/named_text.h"
#include "run/platform.h"

namespace vold {

// What an open file needs (its buffer and where it writes); only the
// text-file modules look inside (text_file_state.h).
struct WriterState;

struct TextWriter {
  TextWriter();
  ~TextWriter();
  std::unique_ptr<WriterState> state;
  platform::Error failure;  // why the last open, or putting in place, failed
};

// Writes `text` as it is, then CR LF when `end_line`; the one writer that
// Write and WriteLine call.
void WriteText(TextWriter& writer, std::string_view text, bool end_line);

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

#endif  // VOLD_KRT_RUN_TEXT_WRITER_H_
