// The words of the parameter file's warnings and reasons: what the reader
// does with a value that it changes (beyond upper-casing and trimming) or
// partly ignores, and why a file is refused. Each warning names the field,
// shows the text as written and says what is used, so that the user sees
// what goes into the image without reading the rules.
//
// Texts are quoted with Quoted, so every byte of a file shows as what it is.
#ifndef VOLD_KRT_PARAMS_PARAMETER_WARNINGS_H_
#define VOLD_KRT_PARAMS_PARAMETER_WARNINGS_H_

#include <cstddef>
#include <string>

#include "params/parameter_lines.h"
#include "params/parameter_reader.h"
#include "run/ctrl_z_tail.h"
#include "run/run_state.h"

namespace vold {

// A warning about a value, and whether it blocks the value's use (see
// Diagnostic::blocks_use): a number or a call the reader does not take as
// written does; a text cut or stored with odd bytes, and an empty value,
// do not.
struct ValueWarning {
  std::string text;  // empty: no warning
  bool blocks_use = false;
};

// The warning for parameter line `number` (counted from 1), whose value is
// `value`; empty when the reader uses the value as written. `cut` tells
// that the line was longer than the 255 bytes it keeps.
ValueWarning ParameterLineWarning(size_t number, const LineValue& value, bool cut = false);

// The two rules of what an AX.25 address carries, which every reader of
// calls and SSIDs warns by:
// - the characters of `call` (padding spaces at its end left out) that an
//   address cannot carry, with the rule: '"@" and "-", which an AX.25
//   address cannot carry: it takes only A to Z and 0 to 9'; empty when it
//   carries them all;
std::string Ax25UnfitCharacters(const TextLine& call);
// - for an SSID above 15, 'is more than 15, the highest SSID that an AX.25
//   address holds in its four bits'; empty otherwise.
std::string SsidAboveLimit(unsigned ssid);

// The warning for a line that is not a parameter line but looks like one:
// its ">" comes after nothing but blanks and tabs. Empty for other lines.
std::string LookAlikeLineWarning(const TextLine& line);

// The warning for the sum of the lines of a summed field (Flags, Flags2)
// with their weights, taken before it wraps; empty up to 255. A sum that
// wraps blocks the field's use: the device cannot hold it.
ValueWarning SumWarning(Field field, unsigned sum);

// Why a file holds the wrong number of parameter lines.
std::string TooManyLinesReason(size_t count);
std::string TooFewLinesReason(size_t count, size_t first_line, size_t last_line);
std::string NoParameterLinesReason();
std::string InvalidUtf16Reason();
// A Ctrl-Z at `line` that more lines follow, which are not read.
std::string CtrlZWarning(size_t line, const CtrlZTail& tail);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_WARNINGS_H_
