// Loaded into the tool with LD_PRELOAD by the interruption tests: the tool
// raises a signal in itself at a named moment of its run, so that the
// moment is met however fast or slow the run is, and however loaded the
// machine.
//
//   VOLD_KRT_RAISE_SIGNAL  the signal's number (SIGSTOP holds the run there)
//   VOLD_KRT_RAISE_AT      "CALL NAME COUNT": just after the COUNT-th call
//                          (from 1) of CALL (read, write, close or rename)
//                          on a file whose path holds NAME (for rename, the
//                          new path)
//   VOLD_KRT_RAISED_MARK   a file made when the signal is raised, so that a
//                          test can tell the moment came where the signal
//                          is ignored
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Moment {
  char call[16] = "";
  char name[PATH_MAX] = "";
  int count = 0;
  int signal_number = 0;
  int seen = 0;
  bool raised = false;
};

Moment& TheMoment() {
  static Moment moment = [] {
    Moment m;
    const char* at = std::getenv("VOLD_KRT_RAISE_AT");
    const char* number = std::getenv("VOLD_KRT_RAISE_SIGNAL");
    if (at == nullptr || number == nullptr ||
        std::sscanf(at, "%15s %4095s %d", m.call, m.name, &m.count) != 3)
      m.count = 0;  // never
    m.signal_number = number != nullptr ? std::atoi(number) : 0;
    return m;
  }();
  return moment;
}

template <typename Function>
Function Next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// The path of the open file `file`, or "" when it has none.
void PathOf(int file, char (&path)[PATH_MAX]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file);
  ssize_t length = readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
}

// Called as `call` on `path` returns: raises the signal when this is the
// moment.
void Arrived(const char* call, const char* path) {
  Moment& moment = TheMoment();
  if (moment.raised || moment.count == 0 || std::strcmp(call, moment.call) != 0 ||
      std::strstr(path, moment.name) == nullptr || ++moment.seen != moment.count)
    return;
  moment.raised = true;
  if (const char* mark = std::getenv("VOLD_KRT_RAISED_MARK")) {
    static auto real_close = Next<int (*)(int)>("close");
    int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) real_close(file);
  }
  raise(moment.signal_number);
}

void ArrivedOnFile(const char* call, int file) {
  if (TheMoment().count == 0 || std::strcmp(call, TheMoment().call) != 0) return;
  char path[PATH_MAX];
  PathOf(file, path);
  Arrived(call, path);
}

}  // namespace

extern "C" ssize_t read(int file, void* data, size_t size) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  ssize_t count = real(file, data, size);
  ArrivedOnFile("read", file);
  return count;
}

extern "C" ssize_t write(int file, const void* data, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  ssize_t count = real(file, data, size);
  ArrivedOnFile("write", file);
  return count;
}

extern "C" int close(int file) {
  static auto real = Next<int (*)(int)>("close");
  char path[PATH_MAX] = "";
  if (std::strcmp(TheMoment().call, "close") == 0) PathOf(file, path);
  int result = real(file);
  Arrived("close", path);
  return result;
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  int result = real(from, to);
  if (result == 0) Arrived("rename", to);
  return result;
}
