/*
 * Keeps one flag for the whole process, not a count: repeated notes change nothing until it is
 * cleared.
 */
#include "run/messages.h"

namespace vold {
namespace {
bool error_line_written = false;
}  // namespace

void NoteErrorLine() {
  error_line_written = true;
}
bool ErrorLineWritten() {
  return error_line_written;
}
void ForgetErrorLines() {
  error_line_written = false;
}

}  // namespace vold
