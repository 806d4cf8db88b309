/*
 * Keeps the fuzz targets' files in memory under the one directory /fuzz, and turns file bytes into
 * text and lines for the targets to compare results with. ScratchPath and ScratchNames both go
 * through ScratchDirectory, so the directory is made before a path in it is given out.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform_memory.h"
#include "run/utf16_text.h"

namespace vold::fuzz {

namespace {
const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    memory_files::MakeDirectory("/fuzz");
    return std::string("/fuzz");
  }();
  return directory;
}
}  // namespace

std::string ScratchPath(const std::string& name) {
  return ScratchDirectory() + "/" + name;
}

void WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
  memory_files::Store(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  memory_files::Store(name, bytes);
}

bool ReadBytes(const std::string& name, std::string& bytes) {
  return memory_files::Load(name, bytes);
}

std::vector<std::string> ScratchNames() {
  return memory_files::NamesIn(ScratchDirectory());
}

std::string DecodedUtf16(const std::string& bytes) {
  Utf16Decoder decoder;
  decoder.big_endian = Utf16FormOf(bytes) == Utf16Form::kBigEndian;
  std::string text;
  char piece[256];
  std::string_view raw = bytes;
  for (;;) {
    size_t used = 0;
    size_t written = decoder.Decode(raw, true, piece, sizeof piece, used);
    raw.remove_prefix(used);
    if (written == 0) return text;
    text.append(piece, written);
  }
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  // Without a Ctrl-Z, find gives npos, which min turns into the full size.
  const size_t stop = std::min(bytes.find('\x1A'), bytes.size());
  // The next CR and the next LF at or after i, found by the C library (not
  // instrumented, so the scan costs the fuzzer little).
  auto next = [&](char c, size_t from) {
    const void* found = std::memchr(bytes.data() + from, c, stop - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : stop;
  };
  size_t i = 0, cr = next('\r', 0), lf = next('\n', 0);
  while (i < stop) {
    // A place found stays good until i passes it, so a text with no CR is searched for one once,
    // not again at every line.
    if (cr < i) cr = next('\r', i);
    if (lf < i) lf = next('\n', i);
    size_t end = std::min(cr, lf);
    lines.push_back(bytes.substr(i, end - i));
    i = end;
    if (i < stop && bytes[i] == '\r') ++i;
    // Takes the LF of a CR LF pair, or a lone LF at end. After LF CR the CR is left for the next
    // turn, so a, LF, CR, b gives three lines: a, an empty one and b.
    if (i < stop && bytes[i] == '\n' && (i == end || bytes[i - 1] == '\r')) ++i;
  }
  return lines;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace vold::fuzz
