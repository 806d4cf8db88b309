#include "run/runtime_failure.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "run/text_file_state.h"
#include "run/text_writer.h"

namespace vold {

void ThrowRuntimeFailure(const platform::Error& error, const char* operation) {
  int status = platform::IsDiskFull(error) ? 101 : error.number;
  if (status == 0) status = EIO;  // never let a failure end the run with status 0
  throw RuntimeFailure{status, operation};
}

void WriteRuntimeFailure(const RuntimeFailure& failure, TextWriter& console_writer) {
  WriterState& console = *console_writer.state;
  char line[64];
  int length = std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", failure.error,
                             failure.operation);
  try {
    // What cannot be written is dropped: the line is the run's last word.
    platform::Error ignored;
    Flush(console, ignored);
    Append(console, std::string_view(line, static_cast<size_t>(length)), ignored);
    Flush(console, ignored);
  } catch (...) {
    console.used = 0;  // out of memory for a captured console
  }
}

}  // namespace vold
