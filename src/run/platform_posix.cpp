// POSIX implementation of the platform interface, but for the part that
// differs between files on a disk (platform_posix_disk.cpp) and the
// browser's files in memory (platform_emscripten.cpp).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "run/platform.h"

namespace vold::platform {
namespace {

// Every signal whose default action ends the process and that can be
// caught.
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

extern "C" void RemoveWatchedFileAndExit(int signal_number) {
  const char* path = WatchedTemporaryFile();
  const bool gone = path != nullptr && unlink(path) != 0 && errno == ENOENT;
  const std::string_view line = InterruptLine(gone);
  if (write(2, line.data(), line.size()) < 0) {
    // A standard error that cannot be written takes nothing from the end.
  }
  _exit(128 + signal_number);
}

mode_t ModeForNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

long long Nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + static_cast<long long>(time.tv_nsec);
}

}  // namespace

bool IsDiskFull(const Error& error) {
  return error.number == ENOSPC || error.number == EDQUOT || error.number == EFBIG;
}

int OpenFileForReading(const std::string& name, bool without_waiting, Error& error) {
  int file;
  do file = open(name.c_str(), O_RDONLY | O_CLOEXEC | (without_waiting ? O_NONBLOCK : 0));
  while (file < 0 && errno == EINTR);
  if (file < 0) {
    error = SystemError("open", errno);
    return kNoFile;
  }
  struct stat info;
  if (fstat(file, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = SystemError("fstat", S_ISDIR(info.st_mode) ? EISDIR : errno);
    close(file);
    return kNoFile;
  }
  return file;
}

bool IdentifyFile(int file, FileIdentity& identity, Error& error) {
  struct stat info;
  if (fstat(file, &info) != 0) {
    error = SystemError("fstat", errno);
    return false;
  }
  identity.device = static_cast<unsigned long long>(info.st_dev);
  identity.file_number = static_cast<unsigned long long>(info.st_ino);
  identity.size = static_cast<unsigned long long>(info.st_size);
  identity.modified_ns = Nanoseconds(info.st_mtim);
  identity.changed_ns = Nanoseconds(info.st_ctim);
  identity.regular = S_ISREG(info.st_mode);
  return true;
}

long ReadSome(int file, char* data, size_t size, Error& error) {
  ssize_t count;
  do count = read(file, data, size);
  while (count < 0 && errno == EINTR);
  if (count < 0) error = SystemError("read", errno);
  return static_cast<long>(count);
}

long WriteSome(int file, const char* data, size_t size, Error& error) {
  ssize_t count;
  do count = write(file, data, size);
  while (count < 0 && errno == EINTR);
  if (count < 0) error = SystemError("write", errno);
  return static_cast<long>(count);
}

// A name is bytes like any other here.
bool WriteName(int file, std::string_view name, Error& error) {
  return WriteAll(file, name.data(), name.size(), error);
}

bool SyncFile(int file, Error& error) {
  int result;
  do result = fsync(file);
  while (result != 0 && errno == EINTR);
  if (result != 0) error = SystemError("fsync", errno);
  return result == 0;
}

void StartWritingOut(int file, unsigned long long offset, unsigned long long length) {
#if defined(__linux__)
  sync_file_range(file, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                  SYNC_FILE_RANGE_WRITE);
#else
  (void)file, (void)offset, (void)length;
#endif
}

bool CloseFile(int file, Error& error) {
  if (close(file) == 0 || errno == EINTR) return true;
  error = SystemError("close", errno);
  return false;
}

bool ResolveTarget(const std::string& target, std::string& resolved, Error& error) {
  std::string path = target;
  std::string link_path;          // the link that led to `path`
  constexpr int kMostLinks = 40;  // as the system allows in one path
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        error = SystemError("lstat", errno);
        return false;
      }
      if (links > 0) {
        // A link of /proc (/dev/stdout is /proc/self/fd/1) names a pipe or
        // a socket in words ("pipe:[1234]") that are no path, and yet leads
        // to it.
        struct stat led_to;
        bool leads = stat(link_path.c_str(), &led_to) == 0 && !S_ISREG(led_to.st_mode);
        error = OwnError("stat", leads ? OwnFault::kNotRegularFile : OwnFault::kDanglingLink);
        return false;
      }
      resolved = path;  // a new file
      return true;
    }
    if (S_ISREG(info.st_mode)) {
      resolved = path;
      return true;
    }
    if (S_ISDIR(info.st_mode)) {
      error = SystemError("lstat", EISDIR);
      return false;
    }
    if (!S_ISLNK(info.st_mode)) {
      error = OwnError("lstat", OwnFault::kNotRegularFile);
      return false;
    }
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      error = SystemError("readlink", errno);
      return false;
    }
    link.resize(static_cast<size_t>(length));
    link_path = path;
    if (link.empty() || link[0] == '/') {
      path = link;
    } else {
      size_t slash = path.rfind('/');
      path = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
  }
  error = SystemError("readlink", ELOOP);
  return false;
}

int CreateFileBeside(const std::string& target, std::string& temp_name, Error& error) {
  static const char kSuffix[] = ".tmp.XXXXXX";
  constexpr size_t kSuffixLength = sizeof kSuffix - 1;
  // The temporary name must be a name the file system takes: the target's
  // own name is shortened to leave room for the suffix.
  size_t slash = target.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t keep = std::min(target.size() - base, static_cast<size_t>(NAME_MAX) - kSuffixLength);
  temp_name.assign(target, 0, base + keep);
  temp_name.append(kSuffix);
  // A target the user may not write is not replaced, even where its folder
  // would let it be, as cp refuses it; root may write any file.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    error = SystemError("faccessat", errno);
    return kNoFile;
  }
  // The file is watched before an interruption can be taken, so that none
  // can leave it behind.
  sigset_t ending = EndingSignals(), old_mask;
  sigprocmask(SIG_BLOCK, &ending, &old_mask);
  int file = mkostemp(temp_name.data(), O_CLOEXEC);
  if (file >= 0) WatchTemporaryFile(temp_name);
  int create_error = errno;
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (file < 0) {
    error = SystemError("mkostemp", create_error);
    return kNoFile;
  }
  struct stat info;
  bool exists = stat(target.c_str(), &info) == 0;
  mode_t mode = exists ? (info.st_mode & 07777) : ModeForNewFile();
  if (exists) {
    // The owner and group stay where the process may set them; where it
    // may not, the new file must not carry setuid or setgid for another.
    struct stat own;
    if (fstat(file, &own) == 0) {
      if (own.st_uid != info.st_uid && fchown(file, info.st_uid, info.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if (fchown(file, static_cast<uid_t>(-1), info.st_gid) != 0)
          mode &= ~static_cast<mode_t>(S_ISGID);
      } else if (own.st_uid == info.st_uid && own.st_gid != info.st_gid &&
                 fchown(file, static_cast<uid_t>(-1), info.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISGID);
      }
    }
  }
  if (fchmod(file, mode) != 0) {
    error = SystemError("fchmod", errno);
    close(file);
    unlink(temp_name.c_str());
    UnwatchTemporaryFile();
    return kNoFile;
  }
  return file;
}

bool FillRandom(unsigned char* data, size_t size, Error& error) {
  constexpr size_t kMostPerCall = 256;  // what getentropy gives at once
  for (size_t done = 0; done < size; done += kMostPerCall) {
    if (getentropy(data + done, std::min(kMostPerCall, size - done)) != 0) {
      error = SystemError("getentropy", errno);
      return false;
    }
  }
  return true;
}

void RemoveFile(const std::string& name) {
  unlink(name.c_str());
}

void InstallInterruptHandlers() {
  // Every ending signal ends the process through the clean-up, unless it
  // was ignored when the tool started: under nohup, or in a background job,
  // it stays ignored.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveWatchedFileAndExit;
  action.sa_mask = EndingSignals();
  for (int signal_number : kEndingSignals) {
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
  // A closed pipe or a file size limit then shows as a failed write, which
  // the tool reports and cleans up after, instead of ending it silently.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

CommandLineStyle NativeCommandLineStyle() {
  return CommandLineStyle::kPosix;
}

bool ConsoleShowsUtf8() {
  return true;
}

void PrepareStandardOutput() {
  // A descriptor 0 to 2 that is closed would be the number of the next
  // file the tool opens, and a message meant for the console would then go
  // into that file. /dev/null takes it, opened the other way, so that
  // writing standard output or standard error (or reading standard input)
  // still fails as it did when closed.
  for (int number = 0; number <= 2; ++number) {
    if (fcntl(number, F_GETFD) != -1 || errno != EBADF) continue;
    int file = open("/dev/null", number == 0 ? O_WRONLY : O_RDONLY);
    if (file >= 0 && file != number) {
      dup2(file, number);
      close(file);
    }
  }
}

}  // namespace vold::platform
