// Windows implementation of the platform interface, built with MinGW-w64.
// Files are opened in binary mode throughout, so bytes pass unchanged.
#define _CRT_RAND_S
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/platform.h"

namespace vold::platform {
namespace {

// Runs on a thread of its own while the main thread may be writing.
BOOL WINAPI RemoveWatchedFileAndExit(DWORD event) {
  // The file was opened with FILE_SHARE_DELETE, so it can be deleted while
  // open; it goes when the process ends.
  if (const char* path = WatchedTemporaryFile()) DeleteFileA(path);
  ExitProcess(event == CTRL_C_EVENT ? 128 + 2 : 128 + 15);
  return TRUE;
}

// The failure of the Win32 call `call` just made, as the POSIX error
// number nearest to its code.
Error ErrorFromLastError(const char* call) {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return SystemError(call, ENOENT);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return SystemError(call, EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return SystemError(call, ENOSPC);
    default:
      return SystemError(call, EACCES);
  }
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

bool IsDirectory(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool IsDiskFull(const Error& error) {
  return error.number == ENOSPC || error.number == EFBIG;
}

// Opening never waits for a writer here, so `without_waiting` changes
// nothing.
int OpenFileForReading(const std::string& name, bool, Error& error) {
  if (IsDirectory(name)) {
    error = SystemError("GetFileAttributes", EISDIR);
    return kNoFile;
  }
  int file = _open(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (file < 0) {
    error = SystemError("_open", errno);
    return kNoFile;
  }
  return file;
}

bool IdentifyFile(int file, FileIdentity& identity, Error& error) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemError("_get_osfhandle", EBADF);
    return false;
  }
  identity = FileIdentity{};
  identity.regular = GetFileType(handle) == FILE_TYPE_DISK;
  if (!identity.regular) return true;
  if (!GetFileInformationByHandle(handle, &info)) {
    error = ErrorFromLastError("GetFileInformationByHandle");
    return false;
  }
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
  unsigned int count = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
  int result = _read(file, data, count);
  if (result < 0) error = SystemError("_read", errno);
  return result;
}

long WriteSome(int file, const char* data, size_t size, Error& error) {
  unsigned int count = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
  int result = _write(file, data, count);
  if (result < 0) error = SystemError("_write", errno);
  return result;
}

bool SyncFile(int file, Error& error) {
  if (_commit(file) == 0) return true;
  error = SystemError("_commit", errno);
  return false;
}

void StartWritingOut(int, unsigned long long, unsigned long long) {}

bool CloseFile(int file, Error& error) {
  if (_close(file) == 0) return true;
  error = SystemError("_close", errno);
  return false;
}

// Links are not followed here: the name is replaced as it is.
bool ResolveTarget(const std::string& target, std::string& resolved, Error& error) {
  if (IsDirectory(target)) {
    error = SystemError("GetFileAttributes", EISDIR);
    return false;
  }
  resolved = target;
  return true;
}

int CreateFileBeside(const std::string& target, std::string& temp_name, Error& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + ".tmp." + RandomSuffix();
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      error = ErrorFromLastError("CreateFile");
      return kNoFile;
    }
    int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file < 0) {
      error = SystemError("_open_osfhandle", errno);
      CloseHandle(handle);
      DeleteFileA(name.c_str());
      return kNoFile;
    }
    temp_name = name;
    WatchTemporaryFile(temp_name);
    return file;
  }
  error = SystemError("CreateFile", EEXIST);
  return kNoFile;
}

bool RenameOver(const std::string& temp_name, const std::string& target, Error& error) {
  if (MoveFileExA(temp_name.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = ErrorFromLastError("MoveFileEx");
  return false;
}

void RemoveFile(const std::string& name) {
  DeleteFileA(name.c_str());
}

void InstallInterruptHandlers() {
  SetConsoleCtrlHandler(RemoveWatchedFileAndExit, TRUE);
}

std::vector<std::string> CommandLineArguments(int, char**) {
  return SplitCommandLine(GetCommandLineA());
}

CommandLineStyle NativeCommandLineStyle() {
  return CommandLineStyle::kWindows;
}

void PrepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace vold::platform
