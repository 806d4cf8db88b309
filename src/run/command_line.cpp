// Splitting a command line handed over as one string. Used where the
// platform does not split it itself; built everywhere so it is tested
// everywhere.
#include "run/platform.h"

namespace vold::platform {

std::vector<std::string> SplitCommandLine(const char* command_line) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(command_line);
  if (*p == '"') {  // a quoted program name may hold blanks
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  }
  while (*p > 32) ++p;
  std::vector<std::string> arguments;
  while (*p != '\0') {
    while (*p != '\0' && *p <= 32) ++p;
    const unsigned char* start = p;
    while (*p > 32) ++p;
    if (p > start)
      arguments.emplace_back(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
  }
  return arguments;
}

}  // namespace vold::platform
