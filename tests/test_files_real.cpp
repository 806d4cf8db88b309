// The test helpers' files on the system's file system.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace vold::test {

// The generator is seeded once per process, so each directory draws a fresh name from it.
// create_directory returns false when the name is already taken, and the loop then tries another,
// up to 100 times.
TempDir::TempDir() {
  static std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("vold_krt_test." + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(candidate)) {
      path = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

// Owner permissions are added back first, since remove_all cannot empty a directory that its owner
// may not write or search. Both calls take an error_code, so a failure here does not throw out of
// the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> TempDir::NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no set order, and tests compare the names with fixed
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

WorkingIn::WorkingIn(const std::string& directory)
    : old_directory(std::filesystem::current_path().string()) {
  // The current directory belongs to the whole process, so nested objects must end in reverse
  // order of their making.
  std::filesystem::current_path(directory);
}

WorkingIn::~WorkingIn() {
  std::filesystem::current_path(old_directory);
}

}  // namespace vold::test
