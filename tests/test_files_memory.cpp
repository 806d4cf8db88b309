// The test helpers' files in memory (support/platform_memory.h), for the tests
// linked with the library on files in memory.
#include <stdexcept>

#include "platform_memory.h"
#include "test_support.h"

namespace vold::test {

TempDir::TempDir() {
  static int made = 0;
  path = "/tmp/vold_krt_test." + std::to_string(++made);
  memory_files::MakeDirectory(path);
}

TempDir::~TempDir() {
  memory_files::RemoveDirectory(path);
}

std::vector<std::string> TempDir::NamesIn(const std::string& directory) {
  return memory_files::NamesIn(directory);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  memory_files::Store(path, bytes);
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  memory_files::Load(path, bytes);
  return bytes;
}

bool Exists(const std::string& path) {
  return memory_files::Exists(path);
}

WorkingIn::WorkingIn(const std::string& directory)
    : old_directory(memory_files::WorkingDirectory()) {
  memory_files::SetWorkingDirectory(directory);
}

WorkingIn::~WorkingIn() {
  memory_files::SetWorkingDirectory(old_directory);
}

}  // namespace vold::test
