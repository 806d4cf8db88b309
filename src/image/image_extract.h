// Extraction: the parameter file that gives the parameters an image holds,
// for a user who has a configured image but has lost its parameter file.
#ifndef VOLD_KRT_IMAGE_IMAGE_EXTRACT_H_
#define VOLD_KRT_IMAGE_IMAGE_EXTRACT_H_

#include <string>

#include "run/run_state.h"

namespace vold {

// What the image lines of an accepted image hold: the values, and the
// parameter file that gives them, or why no parameter file can. Reports
// nothing: extraction, inspection and the page each say what they need of it.
struct ImageParameters {
  ParameterSet values;
  std::string file;        // the parameter file, as --extract writes it; "" when none can give them
  std::string unwritable;  // why none can, naming the field; "" when one can
};
ImageParameters ParametersOfImage(const ImageLines& lines);

// Captures and checks SourceImageName as an inspection does (with the same
// console lines) and fills `file` with the parameter file that gives its
// parameters. False, with `file` empty, when the image is refused or holds
// values no parameter file can give; the reason, naming the field, is then
// given as a tool message.
bool ExtractParameterFile(RunState& state, std::string& file);

// Writes `file`, as ExtractParameterFile gave it, as the file `name`, with
// the atomic replace of a target image: `name` is either left as it was
// or holds the whole file. Refuses a name that leads to the image the run
// read. False, with the reason as a tool message, when it is not written.
bool WriteExtractedFile(const RunState& state, const TextLine& name, const std::string& file);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_EXTRACT_H_
