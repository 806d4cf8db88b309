// The parameter file writer, the inverse of the reader: the parameter file
// that gives a ParameterSet, so that a user who has a configured image but
// not its parameter file can get the file back.
//
// Reading the written file gives the same ParameterSet, byte for byte. Some
// sets no parameter file can give (a lower-case letter, a text byte after a
// 0 byte, a Flags2 whose low six bits are above 9, ...); for those the
// writer gives the reason instead, naming the field.
#ifndef VOLD_KRT_PARAMS_PARAMETER_WRITER_H_
#define VOLD_KRT_PARAMS_PARAMETER_WRITER_H_

#include <array>
#include <string>

#include "params/parameter_reader.h"
#include "run/run_state.h"

namespace vold {

// Why no parameter file gives `parameters`; empty when one does. Calls
// must be 6 characters long, as every call read from a file or an image is.
std::string UnwritableReason(const ParameterSet& parameters);

// The whole file: a heading, and before each parameter line a comment line
// naming what it sets; every line ends in CR LF.
std::string ParameterFileText(const ParameterSet& parameters);
// The same file around the given texts after ">", as they are (for texts
// that a parameter line can hold: no line end, no Ctrl-Z).
std::string ParameterFileText(const std::array<TextLine, kParameterLineCount>& texts);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_PARAMETER_WRITER_H_
