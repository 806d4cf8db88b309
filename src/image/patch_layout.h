// The patch layout: where each parameter lies in the image, and the patch
// that writes the ParameterSet there.
//
// The anchor record and the five lines after it are read as 48 one-byte
// cells: the first byte of each two-byte group of data bytes, counted 0 to
// 47 from the anchor's data byte 0. Flags2 lies outside them, in data byte 4
// of the image's second line.
#ifndef VOLD_KRT_IMAGE_PATCH_LAYOUT_H_
#define VOLD_KRT_IMAGE_PATCH_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/image_format.h"
#include "run/run_state.h"

namespace vold {

constexpr size_t kCellCount = kWindowLines * kWindowDataBytes / 2;

// The value each cell receives from `parameters`; -1 for the cells no
// parameter occupies (2 to 5, 13 to 16, 44 to 47). A call that was never set
// gives 0 for each of its six characters.
std::array<int, kCellCount> CellValues(const ParameterSet& parameters);

// Writes the 37 values into the lines as hex digit pairs, then recomputes
// the checksum of all seven lines. Prints nothing and cannot fail; on an
// image that is not fit, the helpers' rules for short lines apply.
void PatchImageLines(RunState& state);

// The parameters that patched (and valid) lines hold: the inverse of the
// patch, with calls as their six stored bytes.
ParameterSet ParametersInLines(const ImageLines& lines);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_PATCH_LAYOUT_H_
