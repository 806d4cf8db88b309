// The fixture of the tests of the tool under faults (faults_test.cpp,
// targets_test.cpp, interrupted_test.cpp): a folder with a parameter file,
// a source image and a target that must stay as it was.
#ifndef VOLD_KRT_TESTS_FAULTS_FIXTURE_H_
#define VOLD_KRT_TESTS_FAULTS_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vold {

// Unmounts a file system mounted for a test, however the test ends.
struct Mounted {
  explicit Mounted(std::string point) : path(std::move(point)) {}
  ~Mounted() { umount(path.c_str()); }
  std::string path;
};

inline std::string LastLine(const std::string& output) {
  std::vector<std::string> lines = test::SplitCrLf(output);
  return lines.empty() ? "" : lines.back();
}

class Faults : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_.Path("Options.txt"), test::SampleParameterFile());
    test::WriteBytes(dir_.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(4000, 30)));
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  }
  void ExpectTargetUntouched(const std::string& directory) {
    std::string target = test::ReadBytes(directory + "/Vold_KRT.hex");
    EXPECT_TRUE(target == "precious\r\n") << "the target changed, to " << target.size() << " bytes";
    for (const std::string& name : test::TempDir::NamesIn(directory))
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
  test::TempDir dir_;
};

}  // namespace vold

#endif  // VOLD_KRT_TESTS_FAULTS_FIXTURE_H_
