// Loaded into the tool with LD_PRELOAD by the fault tests: every fsync
// fails with the error number in VOLD_KRT_FSYNC_ERROR, as a disk that
// cannot take the data does.
#include <cerrno>
#include <cstdlib>

extern "C" int fsync(int) {
  const char* error = std::getenv("VOLD_KRT_FSYNC_ERROR");
  errno = error != nullptr ? std::atoi(error) : EIO;
  return -1;
}
