// The part of the POSIX platform that is about files on a disk, where the
// browser's in-memory files (platform_emscripten.cpp) differ: a new file
// takes its target's place in one step that survives a power loss. Files
// on a disk grow in place (platform_disk_growth.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "run/platform.h"

namespace vold::platform {
namespace {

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

// Whether the sticky bit of `target`'s folder is what keeps the process
// from replacing it: the folder has it, and the process owns neither the
// file nor the folder, and is not root, who may replace any file there.
bool StickyBitKeeps(const std::string& target) {
  struct stat folder, file;
  const uid_t user = geteuid();
  return user != 0 && stat(DirectoryOf(target).c_str(), &folder) == 0 &&
         (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != user &&
         lstat(target.c_str(), &file) == 0 && file.st_uid != user;
}

}  // namespace

std::string ResolvedPath(const std::string& name) {
  std::string path;
  Error ignored;
  if (!ResolveTarget(name, path, ignored)) path = name;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string resolved = real;
  free(real);
  if (resolved.back() != '/') resolved += '/';
  return resolved + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool RenameOver(const std::string& temp_name, const std::string& target, Error& error) {
  if (rename(temp_name.c_str(), target.c_str()) != 0) {
    int number = errno;
    // The system's words ("Operation not permitted") do not say why; where
    // the sticky bit is not the cause (an append-only file), they stay.
    bool sticky = number == EPERM && StickyBitKeeps(target);
    error = SystemError(
        "rename", number,
        sticky ? "the folder lets only a file's owner replace it (its sticky bit is set)" : "");
    return false;
  }
  SyncDirectoryOf(target);
  return true;
}

}  // namespace vold::platform
