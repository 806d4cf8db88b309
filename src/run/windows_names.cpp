#include "run/windows_names.h"

#include <algorithm>

namespace vold::windows_names {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view text, std::string_view upper) {
  return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(),
                                                   [](char a, char b) { return Upper(a) == b; });
}

bool IsDriveLetter(char c) {
  return Upper(c) >= 'A' && Upper(c) <= 'Z';
}

// A port digit: 0 to 9, or the superscript 1, 2 or 3 that Windows also
// takes (U+00B9, U+00B2, U+00B3 in UTF-8).
bool IsPortDigit(std::string_view text) {
  if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
  return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

// The kind of device the name `stem` (a part without its extension) is.
DeviceKind DeviceOfStem(std::string_view stem) {
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (SameLetters(stem, "AUX") || SameLetters(stem, "PRN")) return DeviceKind::kWaiting;
  if (stem.size() > 3 &&
      (SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT")) &&
      IsPortDigit(stem.substr(3)))
    return DeviceKind::kWaiting;
  for (std::string_view name : {"CON", "NUL", "CONIN$", "CONOUT$"})
    if (SameLetters(stem, name)) return DeviceKind::kOther;
  return DeviceKind::kFile;
}

// The part up to its first '.' or ':' (an extension, or a stream name).
std::string_view StemOf(std::string_view part) {
  return part.substr(0, std::min(part.find('.'), part.find(':')));
}

}  // namespace

bool IsForbiddenInName(unsigned char c) {
  return c < 0x20 ||
         std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

bool HasDevicePrefix(std::string_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]);
}

DeviceKind DeviceOf(std::string_view path) {
  if (HasDevicePrefix(path)) {
    std::string_view rest = path.substr(4);
    bool on_drive = rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == ':' &&
                    IsSeparator(rest[2]) && rest.size() > 3;
    bool on_share =
        rest.size() > 4 && SameLetters(rest.substr(0, 3), "UNC") && IsSeparator(rest[3]);
    if (!on_drive && !on_share) {
      // The device namespace: \\.\COM1, \\.\pipe\name, \\.\C: (a volume).
      std::string_view first = rest.substr(0, std::min(rest.find('\\'), rest.find('/')));
      DeviceKind kind = DeviceOfStem(StemOf(first));
      return kind == DeviceKind::kWaiting ? kind : DeviceKind::kOther;
    }
  }
  return DeviceOfStem(StemOf(path.substr(LastPartStart(path))));
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) ++units;  // each character starts once
    if (byte >= 0xF0) ++units;           // beyond U+FFFF: a surrogate pair
  }
  return units;
}

size_t LongestPart(std::string_view path) {
  size_t longest = 0;
  while (!path.empty()) {
    size_t end = std::min(path.find('\\'), path.find('/'));
    longest = std::max(longest, Utf16Length(path.substr(0, end)));
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return longest;
}

size_t LastPartStart(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':' ? 2 : 0;
}

size_t PrefixWithinUnits(std::string_view text, size_t units) {
  size_t taken = 0, end = 0;
  while (end < text.size()) {
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    taken += Utf16Length(text.substr(end, next - end));
    if (taken > units) break;
    end = next;
  }
  return end;
}

std::string ExtendedForm(std::string_view full_path) {
  if (HasDevicePrefix(full_path)) return std::string(full_path);
  if (full_path.size() > 2 && full_path[0] == '\\' && full_path[1] == '\\')
    return "\\\\?\\UNC\\" + std::string(full_path.substr(2));
  if (full_path.size() >= 3 && IsDriveLetter(full_path[0]) && full_path[1] == ':' &&
      full_path[2] == '\\')
    return "\\\\?\\" + std::string(full_path);
  return std::string(full_path);
}

}  // namespace vold::windows_names
