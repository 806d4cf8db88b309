// Many images from one device table (params/device_table.h), and the table
// of what images hold: the core of --batch and --table, which the command
// line and the browser page share.
//
// A batch checks everything before it writes anything: the table and each
// of its rows, the parameter file (read only when a field has no column),
// the source image (read once, as a run reads it), and every target. The
// targets must be distinct files, by name once resolved (without regard to
// case where the system's names have none) and by identity where they
// exist; none may be the source, the table or the parameter file read; and
// each must be a file a run could write. After any error nothing is
// written. Then each row's image is written exactly as a run writes its
// target (image/image_write.h): atomically, from the source as capture
// read it, checked again by its content.
#ifndef VOLD_KRT_IMAGE_IMAGE_BATCH_H_
#define VOLD_KRT_IMAGE_IMAGE_BATCH_H_

#include <string>
#include <vector>

#include "run/run_state.h"

namespace vold {

// The batch of the table `table`, the source image SourceImageName and,
// when a field has no column, the parameter file ParameterFileName. Prints
// "Reading table TABLE...", the stages' own lines, a success line for each
// image and "N images written"; or, when a check fails, the lines so far
// and '** ERROR: No image written from table "TABLE"'. A runtime failure
// part way leaves the images already written, names the row it stopped at
// on standard error, and goes on unwinding.
void WriteBatch(RunState& state, const TextLine& table);

// The table of what each of `images` holds: the header, then a row for each
// image that is accepted, its Target the name as given. Each image is read
// as an inspection reads it, its lines on the run's console. False when an
// image is refused (it gets its reasons and no row).
bool TableOfImages(RunState& state, const std::vector<TextLine>& images, std::string& table);

// The key by which two target names that lead to the same file, once
// resolved, compare equal: "." and empty parts left out, "DIR/.." too, and
// on a system whose names ignore case, upper-cased and with "\" as "/".
std::string TargetKey(const TextLine& resolved);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_BATCH_H_
