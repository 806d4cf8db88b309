// POSIX implementation of the platform interface.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/platform.h"

namespace vold::platform {
namespace {

extern "C" void RemoveWatchedFileAndExit(int signal_number) {
  if (const char* path = WatchedTemporaryFile()) unlink(path);
  _exit(128 + signal_number);
}

mode_t ModeForNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename survive a power loss by flushing the directory entry.
void SyncDirectoryOf(const std::string& path) {
  int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  fsync(dir);
  close(dir);
}

}  // namespace

int LastError() {
  return errno;
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

int OpenFileForReading(const std::string& name) {
  int file;
  do file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  while (file < 0 && errno == EINTR);
  if (file < 0) return kNoFile;
  struct stat info;
  if (fstat(file, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(file);
    errno = error;
    return kNoFile;
  }
  return file;
}

long ReadFile(int file, char* data, size_t size) {
  ssize_t count;
  do count = read(file, data, size);
  while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

long WriteSome(int file, const char* data, size_t size) {
  ssize_t count;
  do count = write(file, data, size);
  while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

bool SyncFile(int file) {
  int result;
  do result = fsync(file);
  while (result != 0 && errno == EINTR);
  // Standard output may be a pipe or a terminal, which cannot be synced.
  return result == 0 || errno == EINVAL || errno == EROFS;
}

void StartWritingOut(int file, unsigned long long offset, unsigned long long length) {
#if defined(__linux__)
  sync_file_range(file, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                  SYNC_FILE_RANGE_WRITE);
#else
  (void)file, (void)offset, (void)length;
#endif
}

bool CloseFile(int file) {
  return close(file) == 0 || errno == EINTR;
}

bool IsDirectory(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int CreateFileBeside(const std::string& target, std::string& temp_name) {
  std::string pattern = target + ".tmp.XXXXXX";
  int file = mkostemp(pattern.data(), O_CLOEXEC);
  if (file < 0) return kNoFile;
  struct stat info;
  mode_t mode = stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : ModeForNewFile();
  if (fchmod(file, mode) != 0) {
    int error = errno;
    close(file);
    unlink(pattern.c_str());
    errno = error;
    return kNoFile;
  }
  temp_name = pattern;
  return file;
}

bool ReplaceFile(const std::string& temp_name, const std::string& target) {
  if (rename(temp_name.c_str(), target.c_str()) != 0) return false;
  SyncDirectoryOf(target);
  return true;
}

void RemoveFile(const std::string& name) {
  unlink(name.c_str());
}

void InstallInterruptHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveWatchedFileAndExit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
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

void PrepareStandardOutput() {}

}  // namespace vold::platform
