// The console: standard output and standard error, each a TextWriter that
// is flushed at the end of every line, and what a test or the page keeps of
// them instead while CapturedOutput lives.
#ifndef VOLD_KRT_RUN_CONSOLE_H_
#define VOLD_KRT_RUN_CONSOLE_H_

#include <string>

#include "run/text_writer.h"

namespace vold {

// Standard output, flushed at the end of every line so that a failure to
// write it is found at once. A run's console lines go here, or where the
// run's sink sends them (ConsoleOf in diagnostics.h).
TextWriter& StandardOutput();
// Standard error, flushed at the end of every line. A failure to write it
// is ignored, also where the console is routed to it: no message is worth
// ending a run over, and what the run writes elsewhere stays right.
TextWriter& StandardError();
// Keeps what goes to standard output and to standard error in `output` and
// `errors` for as long as it lives, and then sends both back to their
// files, also when a failure unwinds past it.
struct CapturedOutput {
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string output;
  std::string errors;
};

}  // namespace vold

#endif  // VOLD_KRT_RUN_CONSOLE_H_
