// What the files of the Windows platform layer share, and nothing else
// includes: how a failure of a Win32 call becomes the platform's Error (the
// POSIX error number that gives a runtime error's status, and the reason in
// words, Linux's own where Linux has the same fault, else Windows's own),
// the one way names pass between the tool's UTF-8 and the UTF-16 that
// Windows is given, and the handle behind a file number.
#ifndef VOLD_KRT_RUN_PLATFORM_WINDOWS_SHARED_H_
#define VOLD_KRT_RUN_PLATFORM_WINDOWS_SHARED_H_

#include <io.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "run/platform.h"

namespace vold::platform {

// Names pass between UTF-8 and UTF-16 by the rules of windows_names, which
// keep an unpaired surrogate instead of putting U+FFFD in its place.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

inline HANDLE HandleOf(int file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file));
}

// Reasons that the layer gives for faults of its own finding, in the words
// the table gives Windows's codes for the same faults.
inline constexpr char kExists[] = "File exists";
inline constexpr char kPermissionDenied[] = "Permission denied";
inline constexpr char kNameTooLong[] = "File name too long";
// MoveFileEx gives ERROR_ACCESS_DENIED both for a real permission fault and
// for a target that another program holds open while sharing its deletion.
inline constexpr char kDeniedOrInUse[] =
    "Permission denied, or the file is in use by another program";

// The failure of `call`, filled into `error`; always false.
bool Fail(Error& error, const char* call, int number, std::string text = {});
bool Fail(Error& error, const char* call, OwnFault fault);
// The failure of a Win32 call, by its code, through the table; any code
// it does not hold is an I/O error in the system's own words.
bool FailWithCode(Error& error, const char* call, DWORD code);
bool FailWithLastError(Error& error, const char* call);

}  // namespace vold::platform

#endif  // VOLD_KRT_RUN_PLATFORM_WINDOWS_SHARED_H_
