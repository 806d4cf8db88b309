// Windows implementation of the platform interface, built with MinGW-w64:
// its files and names (the command line and the console are in
// platform_windows_console.cpp).
//
// Names are UTF-8 inside the tool, as on every system; this layer alone
// turns them into the UTF-16 that Windows is given (always through the
// wide functions, so that no name is ever mapped to a look-alike of the
// ANSI code page), and into the \\?\ form where a path is too long for the
// plain one. Files are read and written with ReadFile and WriteFile, so that
// a failure comes with Windows's own code, and bytes pass unchanged.
#define _CRT_RAND_S
#include "run/platform_windows.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <string_view>
#include <utility>

#include "run/platform.h"
#include "run/platform_windows_shared.h"
#include "run/windows_names.h"

namespace vold::platform {
namespace {

using windows_names::DeviceKind;

// The name as Windows is given it: in UTF-16, and in the \\?\ form where
// its full path is too long for the plain one.
std::wstring SystemName(const std::string& name) {
  std::wstring wide = Wide(name);
  if (windows_names::HasDevicePrefix(name)) return wide;  // taken as it is
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size || length <= windows_names::kLongestPlainPath) return wide;
  full.resize(length);
  return Wide(windows_names::ExtendedForm(Utf8(full)));
}

// False for a name the tool refuses before Windows sees it: one that
// Windows could only be given as another name, a device (any, or only one
// that waits for ever when `waiting_only`), a file that only a \\?\ path
// can name, a \\?\ path that Windows would take "." or ".." in as names,
// a stream of another file, or a part too long for any file system.
bool AcceptName(const std::string& name, bool waiting_only, Error& error) {
  switch (windows_names::TextOf(name)) {
    case windows_names::NameText::kUtf8:
      break;
    case windows_names::NameText::kUnpairedSurrogate:
      return Fail(error, "name", EINVAL,
                  "the name holds an unpaired UTF-16 surrogate, which no text can carry");
    case windows_names::NameText::kNotUtf8:
      return Fail(error, "name", EINVAL, "the name holds bytes that are not UTF-8");
  }
  DeviceKind kind = windows_names::DeviceOf(name);
  if (kind == DeviceKind::kWaiting || (kind == DeviceKind::kOther && !waiting_only))
    return Fail(error, "name", OwnFault::kNotRegularFile);
  if (kind == DeviceKind::kReserved && !waiting_only)
    return Fail(error, "name", EINVAL,
                "a name Windows keeps for a device; other programs could not open the file");
  if (windows_names::HasUnresolvedDots(name))
    return Fail(error, "name", EINVAL,
                "a \\\\?\\ path is given to Windows as it stands, where \".\" and \"..\" name "
                "no folder");
  if (windows_names::NamesStream(name))
    return Fail(error, "name", EINVAL,
                "Windows keeps a name with \":\" as a stream of another file");
  if (windows_names::LongestPart(name) > windows_names::kLongestPart)
    return Fail(error, "name", ENAMETOOLONG, kNameTooLong);
  return true;
}

// The code of a failure on `name` that says what happened where Windows's
// own code says less: ERROR_DIRECTORY where nothing was found because a
// folder on the way is a file (Linux says "Not a directory" there), and
// ERROR_FILENAME_EXCED_RANGE where Wine gives a path longer than Linux
// takes (4,096 bytes) as a general failure, a code that Windows gives for
// a failing device and never for a name.
DWORD CodeFor(const std::string& name, DWORD code) {
  if (code == ERROR_GEN_FAILURE && SystemName(name).size() > windows_names::kLongestPlainPath)
    return ERROR_FILENAME_EXCED_RANGE;
  if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return code;
  for (std::string_view folder = windows_names::FolderOf(name); !folder.empty();
       folder = windows_names::FolderOf(folder)) {
    DWORD attributes = GetFileAttributesW(SystemName(std::string(folder)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? code : ERROR_DIRECTORY;
  }
  return code;
}

// Whether `system_name` is itself a symbolic link or a junction, by its
// reparse tag, wherever it leads: the attributes alone also mark other
// reparse points, such as a file a sync client keeps in the cloud.
bool IsLink(const std::wstring& system_name) {
  HANDLE link =
      CreateFileW(system_name.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  bool is_link =
      GetFileInformationByHandleEx(link, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
  CloseHandle(link);
  return is_link;
}

// False where the process may not write the existing file `system_name`,
// which the tool refuses to replace, as cp does, though its folder would
// let it (Wine lets the owner of a folder replace a file that root owns).
// Another program that holds the file is no such refusal.
bool MayWrite(const std::wstring& system_name) {
  HANDLE file = CreateFileW(system_name.c_str(), FILE_WRITE_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
  CloseHandle(file);
  return true;
}

// The watched file's name as Windows takes it, made when it is watched,
// since the interruption handler must not allocate.
wchar_t watched_wide[4096];

// Runs on a thread of its own while the main thread may be writing.
BOOL WINAPI RemoveWatchedFileAndExit(DWORD event) {
  // The file was opened with FILE_SHARE_DELETE, so it can be deleted while
  // open; it goes when the process ends.
  const bool gone = WatchedTemporaryFile() != nullptr && !DeleteFileW(watched_wide) &&
                    GetLastError() == ERROR_FILE_NOT_FOUND;
  const std::string_view line = InterruptLine(gone);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  ExitProcess(event == CTRL_C_EVENT ? 128 + 2 : 128 + 15);
  return TRUE;
}

// Watches `name` (as Windows takes it) when the handler can hold it.
void Watch(const std::string& name, const std::wstring& system_name) {
  UnwatchTemporaryFile();
  if (system_name.size() >= sizeof watched_wide / sizeof watched_wide[0]) return;
  std::memcpy(watched_wide, system_name.c_str(), (system_name.size() + 1) * sizeof(wchar_t));
  WatchTemporaryFile(name);
}

std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    unsigned int value = 0;
    rand_s(&value);
    suffix += kLetters[value % (sizeof kLetters - 1)];
  }
  return suffix;
}

// A virus scanner, the search indexer or a sync client opens a new file
// for a moment, without sharing its deletion, as soon as it appears. So
// where a target in use stops the run, the step is tried again for up to
// a second, in growing waits, before the run gives up.
constexpr DWORD kBusyWaitsMs[] = {10, 20, 40, 80, 160, 320, 370};

bool IsBusy(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// Runs `step` (true on success) until it succeeds, fails for another
// reason than a file in use, or the waits are over; its last code stays
// in GetLastError.
template <typename Step>
bool TryWhileBusy(Step step) {
  for (DWORD wait : kBusyWaitsMs) {
    if (step()) return true;
    DWORD code = GetLastError();
    if (!IsBusy(code)) return false;
    Sleep(wait);
    SetLastError(code);
  }
  return step();
}

// The path of the file `handle` is open on, with every link in it
// followed; empty when Windows cannot give it as a path with a drive or a
// share.
std::string FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    path.resize(length + 1);
  }
  return {};
}

}  // namespace

std::string SystemFormOf(const std::string& name) {
  return Utf8(SystemName(name));
}

bool IsDiskFull(const Error& error) {
  return error.number == ENOSPC || error.number == EFBIG;
}

// Opening never waits for a writer here. A file opened `without_waiting` is
// one that must be a regular file, so a device name is refused then by its
// name; otherwise only the devices whose reading waits for ever are.
int OpenFileForReading(const std::string& name, bool without_waiting, Error& error) {
  if (!AcceptName(name, !without_waiting, error)) return kNoFile;
  std::wstring system_name = SystemName(name);
  DWORD attributes = GetFileAttributesW(system_name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Fail(error, "GetFileAttributes", EISDIR), kNoFile;
  // Sharing deletion lets the same file be the target, replaced after this
  // handle is closed.
  HANDLE handle = CreateFileW(system_name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return FailWithCode(error, "CreateFile", CodeFor(name, GetLastError())), kNoFile;
  int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (file < 0) {
    CloseHandle(handle);
    return Fail(error, "_open_osfhandle", EMFILE), kNoFile;
  }
  return file;
}

bool IdentifyFile(int file, FileIdentity& identity, Error& error) {
  HANDLE handle = HandleOf(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE) return Fail(error, "_get_osfhandle", EBADF);
  identity = FileIdentity{};
  identity.regular = GetFileType(handle) == FILE_TYPE_DISK;
  if (!identity.regular) return true;
  if (!GetFileInformationByHandle(handle, &info))
    return FailWithLastError(error, "GetFileInformationByHandle");
  identity.device = info.dwVolumeSerialNumber;
  identity.file_number =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified_ns =
      static_cast<long long>(
          (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
          info.ftLastWriteTime.dwLowDateTime) *
      100;
  // The change time is not among the handle's basic information above.
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    identity.changed_ns = static_cast<long long>(basic.ChangeTime.QuadPart) * 100;
  identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return true;
}

long ReadSome(int file, char* data, size_t size, Error& error) {
  DWORD count = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD read = 0;
  if (ReadFile(HandleOf(file), data, count, &read, nullptr)) return static_cast<long>(read);
  DWORD code = GetLastError();
  // The writing end of a pipe was closed: the end of what it carries.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  return FailWithCode(error, "ReadFile", code), -1;
}

long WriteSome(int file, const char* data, size_t size, Error& error) {
  DWORD count = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD written = 0;
  if (WriteFile(HandleOf(file), data, count, &written, nullptr)) return static_cast<long>(written);
  return FailWithLastError(error, "WriteFile"), -1;
}

bool SyncFile(int file, Error& error) {
  return FlushFileBuffers(HandleOf(file)) || FailWithLastError(error, "FlushFileBuffers");
}

void StartWritingOut(int, unsigned long long, unsigned long long) {}

bool CloseFile(int file, Error& error) {
  return _close(file) == 0 || Fail(error, "_close", errno);
}

// The target is opened once, before anything is written, with no access
// but deletion and with all sharing: that fails while another program
// holds it open without sharing deletion (the rename would fail later, and
// only with "access denied"), and it tells a device, a read-only file and
// where a link leads, which Windows and Wine report alike only here.
bool ResolveTarget(const std::string& target, std::string& resolved, Error& error) {
  if (!AcceptName(target, false, error)) return false;
  std::wstring system_name = SystemName(target);
  DWORD attributes = GetFileAttributesW(system_name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = CodeFor(target, GetLastError());
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      // Wine follows a link here, and gives a dangling one as no file.
      if (IsLink(system_name)) return Fail(error, "CreateFile", OwnFault::kDanglingLink);
      resolved = target;  // a new file, or a folder that CreateFileBeside reports missing
      return true;
    }
    // Wine gives no attributes for a device or a FIFO that a link leads
    // to; the probe tells what it is.
    if (code != ERROR_INVALID_PARAMETER) return FailWithCode(error, "GetFileAttributes", code);
    attributes = 0;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Fail(error, "GetFileAttributes", EISDIR);
  HANDLE probe = INVALID_HANDLE_VALUE;
  TryWhileBusy([&] {
    probe = CreateFileW(system_name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return probe != INVALID_HANDLE_VALUE;
  });
  if (probe == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && IsLink(system_name))
      return Fail(error, "CreateFile", OwnFault::kDanglingLink);
    return FailWithCode(error, "CreateFile", code);
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = true;
  if (GetFileType(probe) != FILE_TYPE_DISK) {
    ok = Fail(error, "GetFileType", OwnFault::kNotRegularFile);
  } else if (!GetFileInformationByHandle(probe, &info)) {
    ok = FailWithLastError(error, "GetFileInformationByHandle");
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ok = Fail(error, "GetFileInformationByHandle", EISDIR);
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Windows refuses to replace it, for an administrator too; Wine would
    // replace it, so it is refused here on both.
    ok = Fail(error, "GetFileInformationByHandle", EACCES, kPermissionDenied);
  } else if (!MayWrite(system_name)) {
    ok = Fail(error, "CreateFile", EACCES, kPermissionDenied);
  } else {
    // The file itself, wherever links lead: Wine shows a link only here.
    std::string final_path = FinalPathOf(probe);
    resolved = final_path.empty() ? target : final_path;
  }
  CloseHandle(probe);
  return ok;
}

int CreateFileBeside(const std::string& target, std::string& temp_name, Error& error) {
  static const char kSuffix[] = ".tmp.XXXXXXXX";
  constexpr size_t kSuffixLength = sizeof kSuffix - 1;
  // The target's own name is shortened to leave room for the suffix, so
  // that the temporary name is one that Windows takes (255 UTF-16 units)
  // and that Linux takes under Wine too (255 bytes).
  size_t base = windows_names::LastPartStart(target);
  size_t keep = windows_names::PrefixWithin(std::string_view(target).substr(base),
                                            windows_names::kLongestPart - kSuffixLength);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target.substr(0, base + keep) + ".tmp." + RandomSuffix();
    std::wstring system_name = SystemName(name);
    HANDLE handle =
        CreateFileW(system_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return FailWithLastError(error, "CreateFile"), kNoFile;
    }
    int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file < 0) {
      CloseHandle(handle);
      DeleteFileW(system_name.c_str());
      return Fail(error, "_open_osfhandle", EMFILE), kNoFile;
    }
    temp_name = name;
    Watch(temp_name, system_name);
    return file;
  }
  return Fail(error, "CreateFile", EEXIST, kExists), kNoFile;
}

bool RenameOver(const std::string& temp_name, const std::string& target, Error& error) {
  std::wstring from = SystemName(temp_name), to = SystemName(target);
  if (TryWhileBusy([&] {
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      }))
    return true;
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED) return Fail(error, "MoveFileEx", EACCES, kDeniedOrInUse);
  return FailWithCode(error, "MoveFileEx", code);
}

// The final path of an existing file, links and all, as ResolveTarget
// gives it; else the full path, with `.` and `..` resolved. Windows
// compares names without case, and so does the tool here.
std::string ResolvedPath(const std::string& name) {
  std::string path;
  Error ignored;
  if (!ResolveTarget(name, path, ignored)) path = name;
  std::wstring full = SystemName(path);
  DWORD size = GetFullPathNameW(full.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring resolved(size, L'\0');
  DWORD length = GetFullPathNameW(full.c_str(), size, resolved.data(), nullptr);
  if (length == 0 || length >= size) return {};
  resolved.resize(length);
  CharUpperBuffW(resolved.data(), length);
  return Utf8(resolved);
}

// MinGW's std::random_device asks the system's generator (rand_s).
bool FillRandom(unsigned char* data, size_t size, Error& error) {
  try {
    std::random_device source;
    for (size_t i = 0; i < size; i += 4) {
      unsigned int bits = source();
      for (size_t k = i; k < i + 4 && k < size; ++k, bits >>= 8)
        data[k] = static_cast<unsigned char>(bits);
    }
    return true;
  } catch (const std::exception&) {
    error = SystemError("rand_s", EIO);
    return false;
  }
}

void RemoveFile(const std::string& name) {
  DeleteFileW(SystemName(name).c_str());
}

void InstallInterruptHandlers() {
  SetConsoleCtrlHandler(RemoveWatchedFileAndExit, TRUE);
}

// Split in UTF-16, then each argument made UTF-8 on its own, so that one
// that holds an unpaired surrogate keeps it (and is refused where it would
// be opened) and leaves the others as they are.
}  // namespace vold::platform
