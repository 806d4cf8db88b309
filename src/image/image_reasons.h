// The words of every reason an image is refused, not written or not
// extracted, in one place: the faults of a record, the capture rules, and
// what write-back and extraction say. Each names the values that make it
// so, and none ends in a full stop, as diagnostics do not. A reason that
// names a file is a NamedText, which says where the names lie.
#ifndef VOLD_KRT_IMAGE_IMAGE_REASONS_H_
#define VOLD_KRT_IMAGE_IMAGE_REASONS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "image/hex_text.h"
#include "run/ctrl_z_tail.h"
#include "run/named_text.h"
#include "run/run_state.h"

namespace vold {

// What is wrong with a line that has `fault`.
std::string RecordFaultText(std::string_view line, RecordFault fault);

// The capture rules. `slot` 1 is the parameter record, 2 to 6 the lines
// after it.
std::string SecondLineReason();
std::string AnchorTooEarlyReason(size_t line);
std::string AnchorAfterEndReason(size_t end_line);
std::string WindowLineEmptyReason(size_t slot);
std::string WindowLineNotDataReason(size_t slot);
std::string WindowLineAddressReason(size_t slot, unsigned expected, unsigned found);
std::string WindowCutShortReason(size_t anchor_line);
std::string NoEndRecordReason();
NamedText NoAnchorReason(const TextLine& image);
std::string CoveringRecordReason(size_t data_bytes);
// A Ctrl-Z at `line` that ends the image before its end-of-file record,
// and one after it, which leaves out of `target` what follows it.
std::string CtrlZCutReason(size_t line, const CtrlZTail& tail);
NamedText CtrlZAfterEndWarning(const TextLine& image, const CtrlZTail& tail,
                               const TextLine& target);

// Write-back and extraction.
NamedText NotAcceptedReason(const TextLine& target);
NamedText SourceChangedReason(const TextLine& source);
NamedText TargetIsParameterFileReason(const TextLine& target, const TextLine& parameter_file);
NamedText UnextractableReason(const TextLine& image, const std::string& why);
NamedText InspectHint(const TextLine& image);
NamedText ExtractTargetIsImageReason(const TextLine& name, const TextLine& image);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_REASONS_H_
