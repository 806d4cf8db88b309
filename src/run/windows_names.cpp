/*
 * Sorts path text by the rules of Windows and carries names between UTF-8 and UTF-16. Utf16OfUtf8
 * and TextOf walk their input through DecodeFirst, which takes at least one byte a call, so both
 * end on any bytes. DeviceOf looks for the four-byte prefix first, then cuts out one part and its
 * stem and compares that with the device names. No state is kept between calls, and a returned
 * view points into the caller's text, so it must not outlive it.
 */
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

// `upper` has to be given in capitals, since only `text` is raised. The sizes are compared first
// because std::equal reads as many characters from `upper` as `text` has.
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
  // A superscript takes two bytes, so it is compared whole. The "12" of "COM12" is two bytes too
  // but matches none, which leaves that name a file.
  if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
  return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

// The kind of device the name `stem` (a part without its extension) is.
DeviceKind DeviceOfStem(std::string_view stem) {
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // The blanks are off by now: "COM1 .txt" comes here as the stem "COM1 " and is compared as
  // "COM1".
  if (SameLetters(stem, "AUX") || SameLetters(stem, "PRN")) return DeviceKind::kWaiting;
  if (stem.size() > 3 &&
      (SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT")) &&
      IsPortDigit(stem.substr(3)))
    return DeviceKind::kWaiting;
  for (std::string_view name : {"CON", "NUL", "CONIN$", "CONOUT$"})
    if (SameLetters(stem, name)) return DeviceKind::kOther;
  return DeviceKind::kFile;
}

// One character at the start of `text`, as UTF-8 gives it.
struct Decoded {
  char32_t value;  // kNotUtf8 for a byte that begins no character
  size_t size;     // bytes taken: 1 for kNotUtf8
};
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

bool IsSurrogate(char32_t value) {
  return value >= 0xD800 && value <= 0xDFFF;
}

// A surrogate's three bytes give its value, which UTF-8 proper does not.
Decoded DecodeFirst(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must not be empty, as its first byte is read unchecked. The bytes are taken as unsigned
  // because a plain char may be negative from 0x80 up.
  unsigned char lead = byte(0);
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only begin an overlong form, and
  // 0xF5 and above would pass U+10FFFF: size 0 marks them all.
  size_t size = lead < 0x80   ? 1
                : lead < 0xC2 ? 0
                : lead < 0xE0 ? 2
                : lead < 0xF0 ? 3
                : lead < 0xF5 ? 4
                              : 0;
  // A failure takes one byte, so decoding resumes at the very next one: a cut-off E2 82 at the end
  // gives kNotUtf8 twice.
  if (size == 0 || size > text.size()) return {kNotUtf8, 1};
  // The mask keeps the lead's value bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. C3 A4
  // gives 3, then 3 << 6 | 0x24 = 0xE4.
  char32_t value = size == 1 ? lead : lead & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {kNotUtf8, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The shortest form only, and nothing beyond U+10FFFF.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and F4 90 80 80 to
  // 0x110000: both are turned down.
  if (value < kLeast[size] || value > 0x10FFFF) return {kNotUtf8, 1};
  return {value, size};
}

// Surrogates are not singled out: 0xD800 takes the three-byte branch and becomes ED A0 80, which
// DecodeFirst reads back.
void AppendUtf8(std::string& utf8, char32_t value) {
  auto put = [&](unsigned bits) { utf8 += static_cast<char>(bits); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
}

// The part up to its first '.' or ':' (an extension, or a stream name).
std::string_view StemOf(std::string_view part) {
  // npos is the largest size_t, so a character that is not found loses the min, and with neither
  // found the whole part is the stem.
  return part.substr(0, std::min(part.find('.'), part.find(':')));
}

}  // namespace

std::string Utf8OfUtf16(std::u16string_view units) {
  std::string utf8;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    bool paired = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                  units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i steps over the second
    // unit, which would otherwise be written again by itself.
    if (paired) unit = 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
    AppendUtf8(utf8, unit);
  }
  return utf8;
}

std::u16string Utf16OfUtf8(std::string_view utf8) {
  std::u16string units;
  while (!utf8.empty()) {
    Decoded first = DecodeFirst(utf8);
    utf8.remove_prefix(first.size);
    if (first.value == kNotUtf8) {
      units += u'\uFFFD';
    } else if (first.value >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((first.value - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((first.value - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(first.value);
    }
  }
  return units;
}

NameText TextOf(std::string_view name) {
  NameText text = NameText::kUtf8;
  while (!name.empty()) {
    Decoded first = DecodeFirst(name);
    // A surrogate decides the answer at once, even after other bad bytes, while kNotUtf8 stands
    // only if the rest of the name holds no surrogate.
    if (IsSurrogate(first.value)) return NameText::kUnpairedSurrogate;
    if (first.value == kNotUtf8) text = NameText::kNotUtf8;
    name.remove_prefix(first.size);
  }
  return text;
}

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
    bool extended = path[2] == '?';
    std::string_view rest = path.substr(4);
    // A bare "\\?\C:\" has nothing after the root, so it is not on_drive and ends as kOther below,
    // like "\\.\C:".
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
    // "\\?\C:\d\nul.txt" is kReserved here, while "\\.\C:\d\nul.txt" goes on to the last line and
    // is kOther.
    if (extended && DeviceOfStem(StemOf(path.substr(LastPartStart(path)))) != DeviceKind::kFile)
      return DeviceKind::kReserved;
  }
  return DeviceOfStem(StemOf(path.substr(LastPartStart(path))));
}

bool HasUnresolvedDots(std::string_view path) {
  if (!HasDevicePrefix(path) || path[2] != '?') return false;
  path.remove_prefix(4);
  while (!path.empty()) {
    // Only '\' divides parts here, so "a/.." counts as one part and is not reported.
    size_t end = std::min(path.find('\\'), path.size());
    std::string_view part = path.substr(0, end);
    if (part == "." || part == "..") return true;
    path.remove_prefix(end == path.size() ? end : end + 1);
  }
  return false;
}

std::string_view FolderOf(std::string_view path) {
  std::string_view folder = path.substr(0, LastPartStart(path));
  while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  // "C:\x" has been cut to "C:" by now, and a drive alone is no folder to name.
  if (!folder.empty() && folder.back() == ':') return {};
  return folder;
}

bool NamesStream(std::string_view path) {
  // The prefix goes first, so that the drive of "\\?\C:\x" stands at the start for the next check.
  if (HasDevicePrefix(path)) path.remove_prefix(4);
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  return path.find(':') != std::string_view::npos;
}

// Counts lead bytes without checking the text: C3 A4 is 1 and F0 9F 98 80 is 2, but a stray 0x80
// adds nothing, though Utf16OfUtf8 gives it a unit.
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

size_t PrefixWithin(std::string_view text, size_t most) {
  if (text.size() <= most) return text.size();
  // text[end] is the first byte left out; if it continues a character, the cut is inside one. For
  // 61 C3 A4 and `most` 2 it moves back from 2 to 1.
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string ExtendedForm(std::string_view full_path) {
  // Has to come before the share check, because "\\?\" begins with two backslashes as well.
  if (HasDevicePrefix(full_path)) return std::string(full_path);
  if (full_path.size() > 2 && full_path[0] == '\\' && full_path[1] == '\\')
    return "\\\\?\\UNC\\" + std::string(full_path.substr(2));
  if (full_path.size() >= 3 && IsDriveLetter(full_path[0]) && full_path[1] == ':' &&
      full_path[2] == '\\')
    return "\\\\?\\" + std::string(full_path);
  return std::string(full_path);
}

}  // namespace vold::windows_names
