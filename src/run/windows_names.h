// The rules Windows has for file names, as plain functions on UTF-8 names:
// how a name passes between UTF-8 and the UTF-16 that Windows holds it in,
// which names are devices rather than files, which name a stream of
// another file, how many UTF-16 units (what Windows counts) a name takes,
// where the last part of a path begins, and the \\?\ form of a path too
// long for the plain one. They do no system calls, so they are built and
// tested on every system; the Windows platform layer is where they are
// used.
#ifndef VOLD_KRT_RUN_WINDOWS_NAMES_H_
#define VOLD_KRT_RUN_WINDOWS_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vold::windows_names {

// The most UTF-16 units in one part of a path, and in a whole path in the
// plain form (MAX_PATH less its ending NUL).
constexpr size_t kLongestPart = 255;
constexpr size_t kLongestPlainPath = 259;

// UTF-16 can hold an unpaired surrogate, and NTFS takes names with one,
// while UTF-8 cannot: such a unit is kept in UTF-8 as the three bytes that
// its value would take (ED A0 80 to ED BF BF), which no UTF-8 text holds.
// So the name stays what it was, and is refused where the tool would open
// it, instead of being read as the name with U+FFFD in its place: another
// file. Every other unit passes as UTF-8 has it.
std::string Utf8OfUtf16(std::u16string_view units);
// The UTF-16 units of `utf8`, the three bytes of a surrogate as that one
// unit, and each byte that begins no UTF-8 character as U+FFFD: what a
// name shows as. Only a name whose TextOf is kUtf8 may be opened by it.
std::u16string Utf16OfUtf8(std::string_view utf8);
enum class NameText {
  kUtf8,               // UTF-8 throughout: a name Windows can be given
  kUnpairedSurrogate,  // holds the bytes of an unpaired surrogate
  kNotUtf8,            // holds other bytes that begin no UTF-8 character
};
NameText TextOf(std::string_view name);

enum class DeviceKind {
  kFile,      // a name of a file (or of nothing yet)
  kWaiting,   // a serial or printer port (AUX, PRN, COMn, LPTn): reading it waits for ever
  kOther,     // any other device: NUL, CON, CONIN$, CONOUT$, or a \\.\ path to no drive
  kReserved,  // a file under \\?\ whose name is a device's: other programs cannot open it
};

// What `path` names, by its text alone: a device when its last part is a
// device name in any case, with any extension and with trailing dots or
// blanks (Windows opens "nul.hex" and "COM1 .txt" as the device, or did
// until Windows 11, and a name is refused alike on every version), or when
// it is a \\.\ or \\?\ path that leads to no file on a drive or share. A
// \\?\ path turns device names off, so there such a last part names a file
// (kReserved), which every program that is given its plain name takes for
// the device.
DeviceKind DeviceOf(std::string_view path);

// Whether Windows refuses the byte `c` anywhere in a part of a path: a
// control character, or one of <>:"|?*.
bool IsForbiddenInName(unsigned char c);

// Whether `path` names a stream of another file: a ':' in any part of it,
// which NTFS takes as "file:stream" (and "file::$DATA" as the file's own
// bytes), and which no file name can hold. The ':' of a drive is no part's:
// "C:", "C:x" (x in the current folder of drive C), "\\?\C:\" and
// "\\.\C:" name no stream.
bool NamesStream(std::string_view path);

// Whether `path` begins "\\.\" or "\\?\" (with either separator), the
// forms Windows takes without making them a full path first.
bool HasDevicePrefix(std::string_view path);

// Whether `path` is a \\?\ path with a "." or ".." part. Windows passes
// such a path on as it stands, without resolving those parts, and then
// finds no folder of that name.
bool HasUnresolvedDots(std::string_view path);

// The folder that the last part of `path` is in, without the separators
// after it: "sub" for "sub\out.hex", "out.hex" for "out.hex\"; empty for
// a name in the current folder and for a root ("C:\x", "C:x", "\x").
std::string_view FolderOf(std::string_view path);

// The UTF-16 units of the UTF-8 text `utf8`.
size_t Utf16Length(std::string_view utf8);
// The UTF-16 units of the longest part of `path` between separators.
size_t LongestPart(std::string_view path);
// Where the last part of `path` begins: after the last '\' or '/', or
// after the ':' of a drive ("D:x").
size_t LastPartStart(std::string_view path);
// The bytes of the longest start of `text` that takes at most `most` bytes,
// and so at most `most` UTF-16 units (a character takes no more units
// than bytes), and does not end inside a character.
size_t PrefixWithin(std::string_view text, size_t most);

// `full_path`, a full path as GetFullPathNameW gives it, in the form that
// has no length limit: "\\?\C:\..." for a drive, "\\?\UNC\server\share\..."
// for a share; a path already in a \\?\ or \\.\ form, or any other, stays.
std::string ExtendedForm(std::string_view full_path);

}  // namespace vold::windows_names

#endif  // VOLD_KRT_RUN_WINDOWS_NAMES_H_
