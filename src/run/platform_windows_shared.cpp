// The Windows platform layer's words for its failures, and its one
// conversion of names between UTF-8 and UTF-16.
#include "run/platform_windows_shared.h"

#include <cerrno>
#include <string>
#include <utility>

#include "run/windows_names.h"

namespace vold::platform {

// Turns failed Win32 calls into the platform's Error and converts names between UTF-8 and UTF-16.
// FailWithLastError hands the thread's last error to FailWithCode, which looks it up in
// kWin32Codes and asks SystemText for words when no row matches; both paths end in Fail, which
// fills the caller's Error. The assertion must hold because Wide and Utf8 copy units one for one
// between wchar_t and char16_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows's wide characters are UTF-16 units");

std::wstring Wide(std::string_view utf8) {
  std::u16string units = windows_names::Utf16OfUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8(std::wstring_view wide) {
  return windows_names::Utf8OfUtf16(std::u16string(wide.begin(), wide.end()));
}

namespace {

// What a Win32 code means to the tool: the POSIX error number that gives a
// runtime error's status, and the reason in words, Linux's own where Linux
// has the same fault.
struct Win32Code {
  DWORD code;
  int number;
  const char* text;
};

constexpr char kNotFound[] = "No such file or directory";
constexpr char kInUse[] = "the file is in use by another program";
constexpr char kDiskFull[] = "No space left on device";
constexpr char kBrokenPipe[] = "Broken pipe";
constexpr char kNoMemory[] = "Cannot allocate memory";

// Not in MinGW's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Searched from the top, and the first row with the code wins. Rows may share a number yet differ
// in words: a sharing violation and a denied access are both EACCES, but only the first says the
// file is in use.
constexpr Win32Code kWin32Codes[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT, kNotFound},
    {ERROR_PATH_NOT_FOUND, ENOENT, kNotFound},
    {ERROR_INVALID_DRIVE, ENOENT, kNotFound},
    {ERROR_BAD_NETPATH, ENOENT, kNotFound},
    {ERROR_BAD_NET_NAME, ENOENT, kNotFound},
    {ERROR_FILE_EXISTS, EEXIST, kExists},
    {ERROR_ALREADY_EXISTS, EEXIST, kExists},
    {ERROR_ACCESS_DENIED, EACCES, kPermissionDenied},
    {ERROR_SHARING_VIOLATION, EACCES, kInUse},
    {ERROR_LOCK_VIOLATION, EACCES, kInUse},
    {ERROR_WRITE_PROTECT, EROFS, "Read-only file system"},
    {ERROR_INVALID_NAME, EINVAL,
     "the name holds a character that Windows does not allow in file names"},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, kNameTooLong},
    {ERROR_DIRECTORY, ENOTDIR, "Not a directory"},
    {ERROR_DISK_FULL, ENOSPC, kDiskFull},
    {ERROR_HANDLE_DISK_FULL, ENOSPC, kDiskFull},
    {kErrorDiskQuotaExceeded, ENOSPC, "Disk quota exceeded"},
    {ERROR_BROKEN_PIPE, EPIPE, kBrokenPipe},
    {ERROR_NO_DATA, EPIPE, kBrokenPipe},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE, kBrokenPipe},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, kNoMemory},
    {ERROR_OUTOFMEMORY, ENOMEM, kNoMemory},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE, "Too many open files"},
    {ERROR_INVALID_HANDLE, EBADF, "Bad file descriptor"},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP, "Too many levels of symbolic links"},
};

// The system's own words for `code`, in English where Windows has them.
std::string SystemText(DWORD code) {
  // With ALLOCATE_BUFFER, FormatMessageW stores the address of its own buffer here, hence the cast
  // below; LocalFree must release it.
  wchar_t* text = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = 0;
  // Language 0 lets Windows choose, for systems without the English messages.
  for (DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    length = FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                            nullptr);
    if (length > 0) break;
  }
  // Copied out before the buffer is freed.
  std::string words = length > 0 ? Utf8(std::wstring_view(text, length)) : "unknown error";
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}

}  // namespace

// The false result lets a caller fail in one expression, as WriteName does after "||".
bool Fail(Error& error, const char* call, int number, std::string text) {
  error = SystemError(call, number, std::move(text));
  return false;
}

bool Fail(Error& error, const char* call, OwnFault fault) {
  error = OwnError(call, fault);
  return false;
}

bool FailWithCode(Error& error, const char* call, DWORD code) {
  for (const Win32Code& known : kWin32Codes)
    if (known.code == code) return Fail(error, call, known.number, known.text);
  return Fail(error, call, EIO, "system error " + std::to_string(code) + ": " + SystemText(code));
}

// Call it directly after the failed call, since another Win32 call in between may overwrite the
// last error.
bool FailWithLastError(Error& error, const char* call) {
  return FailWithCode(error, call, GetLastError());
}

}  // namespace vold::platform
