// What follows the first Ctrl-Z of a file, which ends the file for every
// reader (text_reader.h's ReadToEnd tells it), so that a user can be told
// what a stray one cuts off.
#ifndef VOLD_KRT_RUN_CTRL_Z_TAIL_H_
#define VOLD_KRT_RUN_CTRL_Z_TAIL_H_

#include <cstddef>
#include <string>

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

// "1 line follows it", "35 lines follow it": the tail in words.
std::string LinesFollowing(const CtrlZTail& tail);

}  // namespace vold

#endif  // VOLD_KRT_RUN_CTRL_Z_TAIL_H_
