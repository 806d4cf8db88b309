// The facts of the parameter file's format, in one place: how many
// parameter lines it holds, what of a line and of its value is read, and
// what the values it gives can hold. The reader's rules, the writer, the
// table of the lines and the words of every warning and reason are built
// from these, so that a limit is stated once.
#ifndef VOLD_KRT_PARAMS_PARAMETER_FORMAT_H_
#define VOLD_KRT_PARAMS_PARAMETER_FORMAT_H_

#include <cstddef>

namespace vold {

// A parameter line begins with this character; every other line is a
// comment. The file holds exactly this many parameter lines.
constexpr char kParameterMarker = '>';
constexpr size_t kParameterLineCount = 16;

// A line of the parameter file keeps at most this many bytes; the rest is
// skipped.
constexpr size_t kParameterLineLimit = 255;

// A value keeps at most this many characters.
constexpr size_t kValueLimit = 9;
// SSIDs and flags are read from the first two characters of their values.
constexpr size_t kShortNumberLength = 2;

// A call holds exactly this many characters once it is set.
constexpr size_t kCallLength = 6;
// MessageToCall and ObjectName hold this many bytes, 0 where no character
// was given.
constexpr size_t kTextLength = 10;
// Every number is a byte: a value above kByteLimit wraps around at 256.
constexpr unsigned kByteLimit = 255;
// An AX.25 address holds its SSID in four bits.
constexpr unsigned kHighestSsid = 15;

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_FORMAT_H_
