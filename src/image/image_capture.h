// Image capture: the first reading of the source image. It keeps the seven
// lines that will carry the parameters (the second line of the file, and
// the first anchor record with the five lines after it), checks every
// record of the image, and decides whether the image may be patched.
//
// The rules, checked in one pass over the lines:
// - every line before the first end-of-file record (a valid record of type
//   01) is empty or a valid record; lines after it are not checked;
// - there is an end-of-file record (a file without one fails at the line
//   after its last);
// - the anchor is neither line 1 nor line 2, and comes before the
//   end-of-file record;
// - line 2 is a data record of at least 5 data bytes;
// - the anchor and the five lines after it are 16-byte data records at
//   addresses 16 apart.
// An image without an anchor is refused as such, whatever else is wrong;
// otherwise the lowest line that fails a rule is the one reported.
//
// Only the seven lines are kept; every other line is read into one reused
// buffer of bounded size, so a line of any length costs no more memory.
#ifndef VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_
#define VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "image/hex_text.h"
#include "run/run_state.h"
#include "run/text_reader.h"

namespace vold {

constexpr size_t kAnchorPrefixLength = kAnchorPrefix.size();

// The window rule, which capture and write-back share: the second line of
// the image goes to slot 0 of ImageLines, and the anchor record (line
// `anchor_line`, 0 while none is known) and the five lines after it to
// slots 1 to 6.
// The slot (1 to 6) of line `n` among the anchor and the lines after it; 0
// for a line outside them.
constexpr size_t WindowSlotOf(size_t n, size_t anchor_line) {
  return anchor_line != 0 && n >= anchor_line && n - anchor_line < kWindowLines
             ? n - anchor_line + 1
             : 0;
}

// A line whose first six characters are ":10420": a 16-byte data record at
// an address from 4200 to 420F hex.
bool IsAnchorRecord(std::string_view line);

// What capture found (line numbers from 1; 0 for none).
struct CaptureOutcome {
  size_t anchor_line = 0;
  int window_lines = 0;                           // how many of the six window slots were filled
  size_t bad_line = 0;                            // the lowest line that fails a rule
  std::string fault;                              // what is wrong with bad_line
  RecordFault record_fault = RecordFault::kNone;  // when bad_line is not a valid record
  // With no anchor: a record that covers address 4200 hex all the same,
  // and its number of data bytes.
  size_t covering_line = 0;
  size_t covering_bytes = 0;
  // For the hints about a file that is no image: how many lines were read,
  // the first end-of-file record (0: none), how many lines were valid
  // records, and how many began with ">", as a parameter line does.
  size_t lines = 0;
  size_t end_line = 0;
  size_t records = 0;
  size_t parameter_lines = 0;
  // The lines after the window, up to the end-of-file record at most, that
  // end all alike, as far as capture read them in one run.
  UniformLines after_window;
};

// Whether capture accepts the image it found `outcome` in: it has its
// window, and no line fails a rule.
inline bool Accepts(const CaptureOutcome& outcome) {
  return outcome.anchor_line != 0 && outcome.bad_line == 0;
}

// Whether the file holds parameter lines and no record: a parameter file
// given in the image's place.
inline bool LooksLikeParameterFile(const CaptureOutcome& outcome) {
  return outcome.records == 0 && outcome.parameter_lines > 0;
}

// The next line of `source` (at most kCapturedLineLimit bytes, a view
// valid until the next read, or kept in `scratch`), and what CheckRecord
// finds in it: what ReadLineView and CheckRecord give. Most lines of an
// image are valid records, so it checks a record's digits in the one pass
// that also tells where its line ends.
std::string_view ReadRecordLine(TextReader& source, TextLine& scratch, RecordFault& fault);

// Reads past the valid records other than an end-of-file record, each
// with its line end (CR LF, LF or CR alike), that come next in `source` and
// lie in its buffer, looking at them with ReadRecordLine's one pass; gives
// how many. Adds them to `uniform` (AddUniformLine).
size_t SkipRecords(TextReader& source, UniformLines& uniform);

// Reads the whole source into `lines` as the capture rules say and checks
// it.
CaptureOutcome CaptureLines(TextReader& source, ImageLines& lines);

// Opens SourceImageName (a regular file only), prints its progress line,
// captures Lines, checks them and, when the image is accepted, sets
// AnchorLine and SourceIdentity. Prints the error line, with its reason on
// standard error, when the source cannot be opened or is refused.
void CaptureImageLines(RunState& state);

// Whether the last capture into `state` accepted the image.
bool ImageAccepted(const RunState& state);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_CAPTURE_H_
