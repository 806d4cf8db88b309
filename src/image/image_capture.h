// Image capture: the first reading of the source image, which keeps the
// seven lines that will carry the parameters (the second line of the file,
// and the first anchor record with the five lines after it) and checks that
// the image is fit to be patched.
//
// Only those seven lines are kept; every other line of the source, of any
// length, is read past without being stored.
#ifndef VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_
#define VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_

#include <cstddef>
#include <string_view>

#include "run/run_state.h"
#include "run/text_files.h"

namespace vold {

// A captured line keeps at most this many bytes: more than any valid record
// has (521), so a line cut here is still refused by the check.
constexpr size_t kCapturedLineLimit = 1024;
constexpr std::string_view kAnchorPrefix = ":10420";
constexpr size_t kAnchorPrefixLength = kAnchorPrefix.size();

// A line whose first six characters are ":10420": a 16-byte data record at
// an address from 4200 to 420F hex.
bool IsAnchorRecord(std::string_view line);

// Where capture found the anchor record (line numbers from 1; 0 for none),
// and how many of the six window slots it filled.
struct CaptureOutcome {
  size_t anchor_line = 0;
  int window_lines = 0;
};

// Reads the source into `lines` as the capture rules say.
CaptureOutcome CaptureLines(TextReader& source, ImageLines& lines);

// For an image in which an anchor record was found:
// 0 when the captured image is fit to be patched: no anchor in line 1 or 2,
// line 2 a valid data record of at least 5 data bytes, the anchor and the
// five lines after it present and valid 16-byte data records. Otherwise the
// number of the first line that is not.
size_t FirstUnfitLine(const ImageLines& lines, const CaptureOutcome& outcome);

// Opens SourceImageName, prints its progress line, captures Lines, checks
// them and sets ImageAccepted; prints the error line when the source cannot
// be opened or is not fit to be patched.
void CaptureImageLines(RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_
