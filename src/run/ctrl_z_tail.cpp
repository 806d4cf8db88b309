/*
 * Turns what follows a file's Ctrl-Z into a line number and message text, from the CtrlZTail
 * alone; the text functions do not test for a count of 0 and would print "0 lines follow it".
 */
#include "run/ctrl_z_tail.h"

namespace vold {

size_t CtrlZLine(const CtrlZTail& tail, size_t lines_read) {
  if (!tail.reached || tail.lines == 0) return 0;
  return tail.opens_line ? lines_read + 1 : lines_read;
}

std::string CtrlZEndsText(std::string_view place, std::string_view file, const CtrlZTail& tail,
                          std::string_view not_done) {
  bool one = tail.lines == 1;
  std::string text = "a Ctrl-Z ";
  text.append(place).append(" ends ").append(file).append("; ");
  text.append(std::to_string(tail.lines)).append(one ? " line follows it" : " lines follow it");
  if (!not_done.empty()) text.append(one ? ", which is not " : ", which are not ").append(not_done);
  return text;
}

std::string CtrlZAtLineText(size_t line, std::string_view file, const CtrlZTail& tail,
                            std::string_view not_done) {
  return CtrlZEndsText("at line " + std::to_string(line), file, tail, not_done);
}

}  // namespace vold
