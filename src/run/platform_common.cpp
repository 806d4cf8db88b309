// The parts of the platform interface that every system shares: the last
// error, writing all of a buffer, the watched temporary file, and splitting a command line
// handed over as one string (built everywhere, so it is tested everywhere).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "run/platform.h"

namespace vold::platform {
namespace {

// Kept where an interruption handler may read it without allocating.
char watched_path[4096];
volatile std::sig_atomic_t watching = 0;

}  // namespace

int LastError() {
  return errno;
}

bool WriteAll(int file, const char* data, size_t size) {
  while (size > 0) {
    long count = WriteSome(file, data, size);
    if (count < 0) return false;
    if (count == 0) {
      errno = ENOSPC;
      return false;
    }
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

void WatchTemporaryFile(const std::string& name) {
  watching = 0;
  size_t length = std::min(name.size(), sizeof watched_path - 1);
  std::memcpy(watched_path, name.data(), length);
  watched_path[length] = '\0';
  watching = 1;
}

void UnwatchTemporaryFile() {
  watching = 0;
}

const char* WatchedTemporaryFile() {
  return watching ? watched_path : nullptr;
}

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
