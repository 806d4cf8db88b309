// Write-back: the second reading of the source image, which writes the
// target image line for line with the seven captured (and patched) lines in
// place of the lines they came from: slot 0 for line 2, slots 1 to 6 for
// the window capture found. Which lines those are is capture's decision
// alone; write-back only checks that it reads the same, unchanged file: the
// same identity, and the same bytes, to the end of the file, as capture
// read.
//
// The target is written to a temporary file beside it and put in its place
// only when complete and on the disk, so a target is always either the old
// file or the complete new image, and a source that is also the target is
// never lost.
#ifndef VOLD_KRT_IMAGE_IMAGE_WRITE_H_
#define VOLD_KRT_IMAGE_IMAGE_WRITE_H_

#include <cstddef>

#include "run/run_state.h"
#include "run/text_reader.h"
#include "run/text_writer.h"

namespace vold {

// Copies `source` to `target`, putting slot 0 in place of line 2 and slots
// 1 to 6 in place of lines `anchor_line` to `anchor_line` + 5, and copying
// the lines `after_window` holds (from capture) as CopyUniformLines does.
// False when the source does not hold an anchor record at `anchor_line`
// followed by five more lines.
bool WriteImageLines(TextReader& source, TextWriter& target, const ImageLines& lines,
                     size_t anchor_line, const UniformLines& after_window = {});

// Writes TargetImageName from SourceImageName when capture accepted the
// image, and prints the success line or the error line, with its reason on
// standard error.
void WriteTargetImage(const RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_WRITE_H_
