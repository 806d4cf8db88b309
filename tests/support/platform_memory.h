// Files in memory, behind the same platform interface as the system's
// (platform.h): the tool's library linked with platform_memory.cpp in place
// of platform_posix.cpp or platform_windows.cpp reads and writes named byte
// strings instead of files. Unit tests and fuzz targets run on it, so that
// a run costs no file system and a failure that a real disk gives only by
// chance can be asked for: a read error, a full disk at byte N, a failing
// rename or sync.
//
// Names are used as given; a name that does not begin with '/' is taken
// inside the working directory. A file can be made only in a directory
// that exists; "", "." and "/" always do. "/dev/null" is there from the
// start, as a file that is not a regular file.
#ifndef VOLD_KRT_TESTS_SUPPORT_PLATFORM_MEMORY_H_
#define VOLD_KRT_TESTS_SUPPORT_PLATFORM_MEMORY_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vold::memory_files {

// Removes every file and directory and every injected failure.
void Reset();

void SetWorkingDirectory(const std::string& directory);
const std::string& WorkingDirectory();
void MakeDirectory(const std::string& name);
// Removes the directory and everything in it.
void RemoveDirectory(const std::string& name);

void Store(const std::string& name, std::string_view bytes);
// False when there is no such file.
bool Load(const std::string& name, std::string& bytes);
bool Exists(const std::string& name);
// The names (without the directory) of the files and directories directly
// in `directory`, sorted.
std::vector<std::string> NamesIn(const std::string& directory);

// Replaces the bytes of `name` in place, keeping its file number, its
// modification time and its change time, as a rewrite within one tick of
// the file clock does; a reader that has it open reads the new bytes from
// where it is.
void RewriteInPlace(const std::string& name, std::string_view bytes);
// Runs `action` once, at a fixed point of the `opening`-th opening of `name`
// for reading after this call (counted from 1): before the opening itself when `at_byte` is
// 0, else once the reader has read the bytes before `at_byte` and before it
// reads the next (reads stop short there). For a file that changes while
// it is read, at a point no machine's speed can move.
void WhenReading(const std::string& name, int opening, size_t at_byte,
                 std::function<void()> action);

// Every read of the file `name` once it is open fails with `error`.
void FailReadsOf(const std::string& name, int error);
// Writes to files (not to standard output or error) fail with ENOSPC once
// `bytes` more bytes have been written, as on a disk that is full there.
void FailWritesAfter(unsigned long long bytes);
// Each write to a file writes at most `bytes` bytes (0: no limit), as POSIX
// lets a write do.
void ShortenWritesTo(size_t bytes);
// Each read of a file gives at most `bytes` bytes (0: no limit), as a pipe
// fed a few bytes at a time gives them.
void ShortenReadsTo(size_t bytes);
// Every rename, or every sync, fails with `error` (0: none fails).
void FailRenames(int error);
void FailSyncs(int error);
// Ends every injected failure.
void ClearFailures();

}  // namespace vold::memory_files

#endif  // VOLD_KRT_TESTS_SUPPORT_PLATFORM_MEMORY_H_
