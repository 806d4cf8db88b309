// The part of the platform that differs for the browser page, whose files
// live in memory (Emscripten's file system); the rest is POSIX
// (platform_posix.cpp). Memory needs no step that survives a power loss,
// and no other process sees a file between two steps.
#include <unistd.h>

#include <cerrno>

#include "run/platform.h"

namespace vold::platform {

// A file in memory that grows past its room is copied into a new, larger
// one, about an eighth larger each time once it is past 1 MiB: a 16 MiB
// image would be copied some twenty times while it is written. Room made at
// once is written into in place.
bool ReserveStorage(int file, unsigned long long size) {
  return size > 0 && ftruncate(file, static_cast<off_t>(size)) == 0;
}

bool TrimFile(int file, unsigned long long length, Error& error) {
  if (ftruncate(file, static_cast<off_t>(length)) == 0) return true;
  error = SystemError("ftruncate", errno);
  return false;
}

// The page names its files itself, plainly, in one folder without links,
// and no other program saves them while a run reads them: a name stands
// for itself.
std::string ResolvedPath(const std::string& name) {
  return name;
}

// Emscripten's rename onto an existing name leaves the replaced file in
// its table of names, though the folder's listing no longer shows it: a
// look-up of the name in a later run of the page would still find that
// file, and its bytes would stay in memory. The old target goes first;
// the page keeps its own copy of every file it stores, so a rename that
// then failed would lose none of the user's files.
bool RenameOver(const std::string& temp_name, const std::string& target, Error& error) {
  if (unlink(target.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("unlink", errno);
    return false;
  }
  if (rename(temp_name.c_str(), target.c_str()) != 0) {
    error = SystemError("rename", errno);
    return false;
  }
  return true;
}

}  // namespace vold::platform
