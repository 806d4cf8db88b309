// The few operating system services the tool needs, behind one small
// interface so that the rest of the code is the same on every platform:
// raw file reading and writing by descriptor, the temporary file and atomic
// replace that keep a target image whole, interruption clean-up, and the
// command line.
//
// Every function that can fail reports it through its result and fills its
// last argument, an Error, with why: the failure is built at the system call
// that failed, and travels as a value from there. None of them prints or
// throws.
#ifndef VOLD_KRT_RUN_PLATFORM_H_
#define VOLD_KRT_RUN_PLATFORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vold::platform {

constexpr int kNoFile = -1;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// What tells one file from another and shows that it changed: another
// device, file number, size, modification time or change time means other
// bytes. The same identity does not prove the same bytes: the times move in
// ticks of some milliseconds, and a rewrite within one keeps them all. The
// change time cannot be set back as the modification time can.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long file_number = 0;
  unsigned long long size = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;
  bool regular = false;  // a regular file, not a pipe, device or directory

  bool operator==(const FileIdentity&) const = default;
};

// Faults the system has no error number for, which the tool names itself.
enum class OwnFault {
  kNone,
  kNotRegularFile,  // a pipe, FIFO, socket or device
  kDanglingLink,    // a symbolic link that leads to no file
};

// Why a platform call failed. A platform builds it where the call failed,
// with SystemError(call, number) or OwnError(call, fault):
//   - `call` names the call or step ("open", "read", "rename"), for people
//     who debug; it is never printed;
//   - `number` is a POSIX error number (ENOENT, ENOSPC, ...) on every
//     platform: a platform whose system has codes of its own maps them to
//     the nearest one. A runtime error ends the run with it as its status
//     (101 where IsDiskFull holds). 0 for an OwnFault;
//   - `text`, when not empty, is the reason in words that the platform
//     gives instead of the standard words for `number`, e.g. for a code
//     that has no POSIX counterpart.
// ReasonText gives the words that a message shows.
struct Error {
  const char* call = nullptr;
  int number = 0;
  OwnFault own = OwnFault::kNone;
  std::string text;
};

Error SystemError(const char* call, int number, std::string text = {});
Error OwnError(const char* call, OwnFault fault);
// The reason in words: `text`, else the tool's words for an OwnFault, else
// the system's words for `number` ("No such file or directory").
std::string ReasonText(const Error& error);
// True for the errors that mean the disk (or the size the process may
// write) is full.
bool IsDiskFull(const Error& error);

// Opens an existing file for reading. A directory fails to open. With
// `without_waiting`, a FIFO opens at once instead of waiting for a writer.
int OpenFileForReading(const std::string& name, bool without_waiting, Error& error);
bool IdentifyFile(int file, FileIdentity& identity, Error& error);
// Reads up to `size` bytes. Gives the count, 0 at the end, -1 on failure.
long ReadSome(int file, char* data, size_t size, Error& error);
// Writes all `size` bytes or fails; a write that takes no byte is a full
// disk (ENOSPC).
bool WriteAll(int file, const char* data, size_t size, Error& error);
// Writes a file name to standard output or standard error in the form the
// system shows names in there (on POSIX systems, its bytes as they are).
bool WriteName(int file, std::string_view name, Error& error);
// Writes up to `size` bytes once. Gives the count written, -1 on failure.
long WriteSome(int file, const char* data, size_t size, Error& error);
// Waits until what was written has reached the disk. Any failure counts.
bool SyncFile(int file, Error& error);
// Asks the system to start writing the given part of a file to the disk
// now, without waiting, so that the final SyncFile has less left to do.
// Only a hint: does nothing where the system has no such call.
void StartWritingOut(int file, unsigned long long offset, unsigned long long length);
bool CloseFile(int file, Error& error);
// Makes room at once for a new file that is about to be written with about
// `size` bytes, on a file system that would otherwise move the file's bytes
// into a larger place again and again as it grows: the browser's files,
// which live in memory. Gives true when it did; the file then reads as
// `size` bytes long until TrimFile ends it at the length written. On a disk,
// whose files grow in place, it does nothing and gives false.
bool ReserveStorage(int file, unsigned long long size);
// Ends a file that ReserveStorage made room for at `length` bytes.
bool TrimFile(int file, unsigned long long length, Error& error);

// The file a target name leads to: the name itself, or where a symbolic
// link (or a chain of them) leads. Fails, without opening anything, when
// the name is a directory (EISDIR), a dangling link (kDanglingLink) or
// anything but a regular file (kNotRegularFile). A name that does
// not exist gives itself: a new file.
bool ResolveTarget(const std::string& target, std::string& resolved, Error& error);
// The path that `name` stands for once the `.` and `..` parts and the
// symbolic links of its folder are resolved, after any link that `name`
// itself is has been followed as ResolveTarget follows it: two names of one
// file give the same path, whether the file is the one they led to before
// or a new one saved in its place since. Empty when the folder cannot be
// resolved.
std::string ResolvedPath(const std::string& name);
// Creates a new empty file in the directory of `target` (a resolved
// target) unless `target` exists and the process may not write it (EACCES,
// as cp refuses it, where the system has such permissions), under a name no other process can
// predict and of at most 255 bytes, with the permission bits, and where the process may set them
// the owner and group, that `target` has (or those of a new file when it does not exist). Fills
// `temp_name`, which must have room for the name. The file is watched (see below) from the moment
// it exists.
int CreateFileBeside(const std::string& target, std::string& temp_name, Error& error);
// Puts `temp_name` in the place of `target`. On a disk it is one step: a
// reader sees either the old target or the whole new one. Where a folder
// lets only a file's owner replace it, the failure says so in words.
bool RenameOver(const std::string& temp_name, const std::string& target, Error& error);
void RemoveFile(const std::string& name);

// While a temporary file is watched, an interruption removes it before the
// process ends with status 128 + the signal number.
void WatchTemporaryFile(const std::string& name);
void UnwatchTemporaryFile();
// The watched file's name, or nullptr; safe to call from a signal handler.
const char* WatchedTemporaryFile();
// The line an interruption writes to standard error before the process
// ends: `before` until the target is replaced, `after` once
// MarkTargetReplaced says it is. Both are kept, each cut to what the handler
// holds, before any signal can come, so that the handler only writes one
// of them, with one write.
void SetInterruptLines(std::string_view before, std::string_view after);
void MarkTargetReplaced();
// The temporary file is about to be removed, the target kept: `before`
// holds from now on, even once the file is gone.
void MarkTargetKept();
// The line for now: `after` when MarkTargetReplaced said so, or, before
// MarkTargetKept, when `temporary_file_gone` (the handler found no watched
// temporary file to remove: the rename has taken it, and
// MarkTargetReplaced was about to come); "vold_krt: interrupted" when no
// lines were set. Safe to call from a signal handler.
std::string_view InterruptLine(bool temporary_file_gone);
void InstallInterruptHandlers();

// Fills `size` bytes at `data` from the system's random source, whose bytes
// are uniform and independent: what a run keys its content digests with.
bool FillRandom(unsigned char* data, size_t size, Error& error);

// The arguments after the program name, as the tool's command line rules
// define them.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// The arguments in a command line handed over as one string (as Windows
// does): the program name first, in double quotes when it holds blanks,
// then arguments separated by runs of bytes of value 32 or below, with no
// quoting at all.
std::vector<std::string> SplitCommandLine(const char* command_line);
// The same in UTF-16, as Windows hands the line over: split before it is
// made UTF-8, so that each argument is converted on its own.
std::vector<std::wstring> SplitCommandLine(const wchar_t* command_line);
// The command line conventions of a system, which decide what the usage
// text promises and whether "/?" asks for help.
enum class CommandLineStyle {
  kPosix,    // separate arguments; "" is an empty argument
  kWindows,  // one string split at blanks without quoting; "/?" asks for help
};
// The conventions of the system this build runs on.
CommandLineStyle NativeCommandLineStyle();
// Whether the console shows text in UTF-8 as its characters: true on
// POSIX systems, whose terminals take UTF-8 today; on Windows, only where
// the console's output code page is UTF-8 (65001).
bool ConsoleShowsUtf8();
// Makes standard output and standard error carry bytes unchanged, and
// where the system lets descriptors 0 to 2 be closed, puts /dev/null on a
// closed one so that no file the tool opens takes its number.
void PrepareStandardOutput();

}  // namespace vold::platform

#endif  // VOLD_KRT_RUN_PLATFORM_H_
