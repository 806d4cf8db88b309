#include "run/runtime_failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "run/console.h"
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
  // Made in place, without allocating: memory may be what ran out.
  char line[64];
  size_t length = 0;
  auto put = [&](std::string_view part) {
    size_t taken = std::min(part.size(), sizeof line - length);
    std::memcpy(line + length, part.data(), taken);
    length += taken;
  };
  char digits[12];
  size_t count = 0;
  for (unsigned number = static_cast<unsigned>(failure.error); number > 0 || count < 3;
       number /= 10)
    digits[sizeof digits - ++count] = static_cast<char>('0' + number % 10);
  put("Runtime error ");
  put(std::string_view(digits + sizeof digits - count, count));
  put(" at ");
  put(failure.operation);
  put(".\r\n");
  try {
    // What cannot be written is dropped: the line is the run's last word.
    platform::Error ignored;
    Flush(console, ignored);
    const std::string_view text(line, length);
    // Where the console cannot take it (closed, full), standard error does
    // too, so that the user learns why the run ended.
    if (!(Append(console, text, ignored) && Flush(console, ignored)) &&
        &console_writer != &StandardError())
      WriteText(StandardError(), text, false);
  } catch (...) {
    console.used = 0;  // out of memory for a captured console
  }
}

}  // namespace vold
