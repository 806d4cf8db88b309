// Write-back: the second reading of the source image, which writes the
// target image line for line with the seven captured (and patched) lines in
// place of the lines they came from.
//
// The target is written to a temporary file beside it and put in its place
// only when complete and on the disk, so on every failure an existing
// target stays exactly as it was, and a source that is also the target is
// never lost.
#ifndef VOLD_KRT_IMAGE_IMAGE_WRITE_H_
#define VOLD_KRT_IMAGE_IMAGE_WRITE_H_

#include "run/run_state.h"
#include "run/text_files.h"

namespace vold {

// Copies `source` to `target`, putting slot 0 in place of line 2 and slots
// 1 to 6 in place of the first anchor record and the five lines after it.
void WriteImageLines(TextReader& source, TextWriter& target, const ImageLines& lines);

// Writes TargetImageName from SourceImageName when capture accepted the
// image, and prints the success line or the error line.
void WriteTargetImage(const RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_WRITE_H_
