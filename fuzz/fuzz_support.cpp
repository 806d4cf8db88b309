#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vold::fuzz {

namespace {
const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vold_krt_fuzz.XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
  }();
  return directory;
}
}  // namespace

std::string ScratchPath(const std::string& name) {
  return ScratchDirectory() + "/" + name;
}

void WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Require(static_cast<bool>(out), "writing a fuzz input");
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  WriteBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool ReadBytes(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

std::vector<std::string> ScratchNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
    names.push_back(entry.path().filename().string());
  return names;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\x1A')
      line += bytes[i++];
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    } else if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}

}  // namespace vold::fuzz
