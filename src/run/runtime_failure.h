// A failure that ends the run: an unexpected failure on a file that did
// open, or on the console. Opening a file reports failure to its caller;
// any later failure (a read, a write, a close) throws RuntimeFailure, built
// at the system call that failed. The driver catches it and ends the
// console with WriteRuntimeFailure's "Runtime error" line. A target image
// that is being written is then discarded as the failure unwinds, and the
// old target stays as it was.
#ifndef VOLD_KRT_RUN_RUNTIME_FAILURE_H_
#define VOLD_KRT_RUN_RUNTIME_FAILURE_H_

#include "run/platform.h"

namespace vold {

struct TextWriter;

// `error` is the number the run exits with (101 for a full disk),
// `operation` the text-file operation it failed in ("ReadLine",
// "WriteLine", "Close", ...).
struct RuntimeFailure {
  int error;
  const char* operation;
};

// Ends the run after `error`, a failure in `operation`: throws the
// RuntimeFailure that says so, never with status 0.
[[noreturn]] void ThrowRuntimeFailure(const platform::Error& error, const char* operation);

// Ends the output of `console` after `failure`: what it still holds is
// written, then "Runtime error NNN at OPERATION.". Never throws, since the
// console itself may be what failed.
void WriteRuntimeFailure(const RuntimeFailure& failure, TextWriter& console);

}  // namespace vold

#endif  // VOLD_KRT_RUN_RUNTIME_FAILURE_H_
