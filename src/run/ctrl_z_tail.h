// What follows the first Ctrl-Z of a file, which ends the file for every
// reader (text_reader.h's ReadToEnd tells it), so that a user can be told
// what a stray one cuts off.
#ifndef VOLD_KRT_RUN_CTRL_Z_TAIL_H_
#define VOLD_KRT_RUN_CTRL_Z_TAIL_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vold {

struct CtrlZTail {
  // How many lines follow it (the rest of its own line counting when not
  // empty); 0 when nothing but the marks of a DOS end (Ctrl-Z, CR, LF and
  // NUL bytes) follows it, or the file has no Ctrl-Z.
  size_t lines = 0;
  // Whether the reader stood at the Ctrl-Z when ReadToEnd began, and then
  // whether it is the first byte of its line.
  bool reached = false;
  bool opens_line = false;
};

// The line (from 1) of a Ctrl-Z that a reader reached after reading
// `lines_read` lines, when lines follow it: the next line when the Ctrl-Z
// opens it, else the last line read. 0 when the reader did not reach it or
// nothing but the marks of a DOS end follows it: then there is nothing to
// tell.
size_t CtrlZLine(const CtrlZTail& tail, size_t lines_read);

// What a Ctrl-Z `place` ("at line 6", "after the end-of-file record") cuts
// off `file` ("the image"): 'a Ctrl-Z at line 6 ends the image; 35 lines
// follow it', then, with `not_done` ("read"), ', which are not read'.
std::string CtrlZEndsText(std::string_view place, std::string_view file, const CtrlZTail& tail,
                          std::string_view not_done = "");
// CtrlZEndsText at line `line`.
std::string CtrlZAtLineText(size_t line, std::string_view file, const CtrlZTail& tail,
                            std::string_view not_done = "");

}  // namespace vold

#endif  // VOLD_KRT_RUN_CTRL_Z_TAIL_H_
