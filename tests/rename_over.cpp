// Loaded into the tool with LD_PRELOAD by the target tests: at a named
// moment of the run, a file is renamed over another, as an editor saves a
// file (a new file renamed over the old) or a user moves one, so that the
// moment is met however fast the run is.
//
//   VOLD_KRT_RENAME_AT    "CALL NAME": just after the first call of CALL
//                         (close or fsync) on a file whose path holds NAME
//   VOLD_KRT_RENAME_FROM  the file renamed ...
//   VOLD_KRT_RENAME_TO    ... over this one
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

bool done = false;

// Whether `call` on the open file `file` is the moment.
bool IsTheMoment(const char* call, int file) {
  const char* at = std::getenv("VOLD_KRT_RENAME_AT");
  char wanted_call[16], name[PATH_MAX];
  if (done || at == nullptr || std::sscanf(at, "%15s %4095s", wanted_call, name) != 2 ||
      std::strcmp(call, wanted_call) != 0)
    return false;
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file);
  ssize_t length = readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  return std::strstr(path, name) != nullptr;
}

void RenameNow() {
  done = true;
  const char* from = std::getenv("VOLD_KRT_RENAME_FROM");
  const char* to = std::getenv("VOLD_KRT_RENAME_TO");
  if (from != nullptr && to != nullptr) rename(from, to);
}

}  // namespace

extern "C" int close(int file) {
  static auto real = Next<int (*)(int)>("close");
  bool moment = IsTheMoment("close", file);
  int result = real(file);
  if (moment) RenameNow();
  return result;
}

extern "C" int fsync(int file) {
  static auto real = Next<int (*)(int)>("fsync");
  int result = real(file);
  if (IsTheMoment("fsync", file)) RenameNow();
  return result;
}
