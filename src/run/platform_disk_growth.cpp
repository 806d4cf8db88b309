// Files on a disk, on POSIX systems and on Windows alike, grow in place:
// there is no room to make before a file is written, and so none to trim
// after it. The browser's files, which live in memory, differ
// (platform_emscripten.cpp).
#include "run/platform.h"

namespace vold::platform {

bool ReserveStorage(int, unsigned long long) {
  return false;
}

bool TrimFile(int, unsigned long long, Error&) {
  return true;
}

}  // namespace vold::platform
