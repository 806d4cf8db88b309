#include "run/ctrl_z_tail.h"

namespace vold {

std::string LinesFollowing(const CtrlZTail& tail) {
  return std::to_string(tail.lines) + (tail.lines == 1 ? " line follows it" : " lines follow it");
}

}  // namespace vold
