#include "run/platform_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vold::platform {
namespace {

// Parts of 50 characters, so that a path of six of them is too long for
// the plain form while each part is a name Windows takes.
std::string LongPath(char separator) {
  std::string path;
  for (char letter = 'a'; letter <= 'f'; ++letter) path += std::string(50, letter) + separator;
  return path + "out.hex";
}

TEST(SystemFormOf, GivesTheFullPathInTheLongFormOnlyWhereThePlainOneIsTooLong) {
  const std::string here = std::filesystem::current_path().string();
  const std::string long_path = LongPath('\\');
  const struct {
    std::string name;
    std::string form;
  } cases[] = {
      {"out.hex", "out.hex"},
      {"sub\\..\\out.hex", "sub\\..\\out.hex"},
      {"C:\\work\\out.hex", "C:\\work\\out.hex"},
      {long_path, "\\\\?\\" + here + "\\" + long_path},
      {LongPath('/'), "\\\\?\\" + here + "\\" + long_path},
      {"sub\\..\\" + long_path, "\\\\?\\" + here + "\\" + long_path},
      {"D:" + long_path, "\\\\?\\D:\\" + long_path},
      {"C:\\" + long_path, "\\\\?\\C:\\" + long_path},
      {"\\\\server\\share\\" + long_path, "\\\\?\\UNC\\server\\share\\" + long_path},
      {"\\\\?\\C:\\" + long_path, "\\\\?\\C:\\" + long_path},
      {"\\\\.\\C:\\" + long_path, "\\\\.\\C:\\" + long_path},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemFormOf(c.name), c.form) << c.name;
}

}  // namespace
}  // namespace vold::platform
