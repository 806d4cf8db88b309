// Error lines on the console. Every "** ERROR: " line goes through
// WriteErrorLine, so that the run can end with a status that tells a calling
// script it failed.
#ifndef VOLD_KRT_RUN_MESSAGES_H_
#define VOLD_KRT_RUN_MESSAGES_H_

#include "run/text_files.h"

namespace vold {

void NoteErrorLine();
// Whether an error line was written since the last ForgetErrorLines.
bool ErrorLineWritten();
void ForgetErrorLines();

// Writes "** ERROR: " and the parts as one console line.
template <typename... Parts>
void WriteErrorLine(const Parts&... parts) {
  NoteErrorLine();
  WriteLine(Console(), "** ERROR: ", parts...);
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_MESSAGES_H_
