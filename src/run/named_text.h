// A text that holds file names, and where they lie in it. Standard output
// and standard error show a name as the user typed it in (through
// platform::WriteName), while every other byte of a line is written as it
// is, so that the bytes of values pass unchanged; a file keeps names as the
// tool holds them. Texts are built here and written by text_writer.h.
#ifndef VOLD_KRT_RUN_NAMED_TEXT_H_
#define VOLD_KRT_RUN_NAMED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/platform.h"

namespace vold {

// A file name inside a line.
struct FileName {
  std::string_view text;
};

// Where a name lies in a text: its first byte and its length.
using NamePlace = std::pair<size_t, size_t>;

// A text, and where the file names in it lie.
struct NamedText {
  std::string text;
  std::vector<NamePlace> names{};
};

// The parts of a line: texts as they are, numbers in decimal, file names.
inline void AppendPart(NamedText& line, std::string_view text) {
  line.text.append(text);
}
template <typename Number>
requires std::is_integral_v<Number>
void AppendPart(NamedText& line, Number number) {
  line.text.append(std::to_string(static_cast<unsigned long long>(number)));
}
inline void AppendPart(NamedText& line, FileName name) {
  line.names.emplace_back(line.text.size(), name.text.size());
  line.text.append(name.text);
}

inline void AppendPart(NamedText& line, const NamedText& part) {
  for (const auto& [start, length] : part.names)
    line.names.emplace_back(line.text.size() + start, length);
  line.text.append(part.text);
}

// The parts gathered into one text.
template <typename... Parts>
NamedText Named(const Parts&... parts) {
  NamedText text;
  (AppendPart(text, parts), ...);
  return text;
}

// Why the file `name` could not be opened, read, written or put in place,
// as every message says it: "NAME: " and the reason in words.
inline NamedText FileReason(std::string_view name, const platform::Error& error) {
  return Named(FileName{name}, ": ", platform::ReasonText(error));
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_NAMED_TEXT_H_
