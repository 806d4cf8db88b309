// Copying lines from a reader to a writer as they lie in the reader's
// buffer, without keeping them in memory, each ending in CR LF in the copy.
// This is most of what write-back does.
#ifndef VOLD_KRT_RUN_LINE_COPY_H_
#define VOLD_KRT_RUN_LINE_COPY_H_

#include "run/line_end.h"
#include "run/text_reader.h"
#include "run/text_writer.h"

namespace vold {

// Copies the next line of `reader` to `writer`, ending it in CR LF.
void CopyLine(TextReader& reader, TextWriter& writer);
// CopyLine for every line up to the end of `reader`. Runs of lines that
// already end in CR LF are copied as they lie, in one piece: most images
// are written so. Runs of lines that end in LF or CR alone are copied in
// one pass through the writer's buffer. Whatever it copies, it writes what
// CopyLine for each line would.
void CopyRemainingLines(TextReader& reader, TextWriter& writer);
// Copies the lines of `lines` when the reader stands at its first byte,
// without looking for their line ends: as they lie where they end in CR
// LF, each LF or CR given its CR LF otherwise. For the same bytes as
// `lines` was found in, it writes what CopyLine for each line would; for
// other bytes (a file changed since) it writes other bytes, never more
// than twice theirs, and stops at the end of the file.
void CopyUniformLines(TextReader& reader, TextWriter& writer, const UniformLines& lines);

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_COPY_H_
