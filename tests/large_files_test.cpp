// Files past 2 GiB and 4 GiB, and dates past January 2038: a 32-bit system
// (a Raspberry Pi on armhf) meets them with files from an archive or a clock
// set wrong, and they must give the same run as small files of today.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

constexpr off_t kGiB = off_t{1} << 30;
constexpr time_t k2040 = 2208988800;  // 2040-01-01 00:00:00 UTC

const char kSuccessfulRun[] =
    "Reading configuration file Options.txt...\r\n"
    "Reading source hex file VoldPack.hex...\r\n"
    "Successful: new parameters stored in Vold_KRT.hex\r\n"
    "Vold_KRT v2.2 end.\r\n";

// Holes are cheap: the file takes no room for them until written.
void SetSize(const std::string& path, off_t size) {
  ASSERT_EQ(truncate(path.c_str(), size), 0) << path << ": " << std::strerror(errno);
}

void SetDate(const std::string& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path << ": " << std::strerror(errno);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  ASSERT_EQ(info.st_mtime, when);
}

// Whether the file at `path` is `start`, then zero bytes, then CR LF, in
// `size` bytes. The build machine's cmp reads the zeros, as fast as the
// disk, where a cross build's test would read them under its emulator.
void ExpectStartZerosAndLineEnd(const std::string& path, const std::string& start, off_t size) {
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  ASSERT_EQ(info.st_size, size);
  int file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  std::string seen(start.size(), '\0');
  EXPECT_EQ(pread(file, seen.data(), seen.size(), 0), static_cast<ssize_t>(seen.size()));
  EXPECT_TRUE(seen == start) << "the patched image does not start the target";
  char end[2] = {};
  EXPECT_EQ(pread(file, end, 2, size - 2), 2);
  EXPECT_EQ(std::string(end, 2), "\r\n");
  close(file);
  const std::string zeros = std::to_string(size - 2 - static_cast<off_t>(start.size()));
  const std::string command =
      "cmp -s -i " + std::to_string(start.size()) + ":0 -n " + zeros + " '" + path + "' /dev/zero";
  EXPECT_EQ(std::system(command.c_str()), 0) << "not all zero between the image and the end";
}

// The bytes the process may still write in the file system of `path`.
off_t FreeBytes(const std::string& path) {
  struct statvfs info;
  if (statvfs(path.c_str(), &info) != 0) return 0;
  return static_cast<off_t>(info.f_bavail) * static_cast<off_t>(info.f_frsize);
}

// The example's files in a directory of their own, each case in its own,
// so that no more than one huge target takes room on the disk at a time.
struct ExampleDir {
  ExampleDir() {
    test::WriteBytes(dir.Path("Options.txt"), test::ReadExample("Options.txt"));
    test::WriteBytes(dir.Path("VoldPack.hex"), test::ReadExample("VoldPack.hex"));
  }
  test::TempDir dir;
};

// A case: what is prepared in the example's directory before the run.
struct LargeCase {
  std::string name;
  std::function<void(const test::TempDir&)> prepare;
  off_t huge_source;     // the source's size with its hole, or 0
  bool existing_target;  // a target with its own permissions is there first
};

// How the test runner shows a case's value: its name.
void PrintTo(const LargeCase& c, std::ostream* out) {
  *out << c.name;
}

// "source with a hole to 3 GiB" as the test runner names the case:
// SourceWithAHoleTo3GiB.
std::string CaseName(const testing::TestParamInfo<LargeCase>& info) {
  std::string name;
  bool word_starts = true;
  for (char c : info.param.name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      word_starts = true;
    } else {
      name += word_starts ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      word_starts = false;
    }
  }
  return name;
}

class LargeFilesAndLateDates : public testing::TestWithParam<LargeCase> {
 protected:
  // The target of the example as it is, written once for every case.
  static void SetUpTestSuite() {
    ExampleDir example;
    RunResult result = test::RunBinary(example.dir.path, {});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.output, kSuccessfulRun);
    reference_ = test::ReadBytes(example.dir.Path("Vold_KRT.hex"));
  }
  static std::string reference_;
};

std::string LargeFilesAndLateDates::reference_;

// Each case is a test of its own, so that one the disk has no room for is
// reported as skipped rather than passing unseen.
TEST_P(LargeFilesAndLateDates, GiveTheSameRunAsSmallFilesOfToday) {
  const LargeCase& c = GetParam();
  ASSERT_FALSE(reference_.empty()) << "the example gave no target";
  ExampleDir example;
  const test::TempDir& dir = example.dir;
  const std::string target = dir.Path("Vold_KRT.hex");
  if (c.existing_target) {
    test::WriteBytes(target, "precious\r\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  }
  // A huge source gives a target as large, written out in full.
  if (c.huge_source != 0 && FreeBytes(dir.path) < c.huge_source + kGiB)
    GTEST_SKIP() << "the disk has less room than the target of \"" << c.name << "\" takes";
  ASSERT_NO_FATAL_FAILURE(c.prepare(dir));
  RunResult result = test::RunBinary(dir.path, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kSuccessfulRun);
  EXPECT_EQ(result.errors, "");
  if (c.huge_source != 0) {
    ExpectStartZerosAndLineEnd(target, reference_, c.huge_source + 2);
  } else {
    EXPECT_TRUE(test::ReadBytes(target) == reference_) << "the target is not the patched example";
  }
  if (c.existing_target) {
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
  for (const std::string& name : dir.Names())
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeFilesAndLateDates,
    testing::ValuesIn(std::vector<LargeCase>{
        // The hole after the end-of-file record is copied as a line of its own.
        {"source with a hole to 3 GiB",
         [](const test::TempDir& dir) { SetSize(dir.Path("VoldPack.hex"), 3 * kGiB); }, 3 * kGiB,
         false},
        {"source with a hole to 5 GiB",
         [](const test::TempDir& dir) { SetSize(dir.Path("VoldPack.hex"), 5 * kGiB); }, 5 * kGiB,
         false},
        {"existing target of 3 GiB",
         [](const test::TempDir& dir) { SetSize(dir.Path("Vold_KRT.hex"), 3 * kGiB); }, 0, true},
        {"existing target of 5 GiB",
         [](const test::TempDir& dir) { SetSize(dir.Path("Vold_KRT.hex"), 5 * kGiB); }, 0, true},
        {"parameter file dated 2040",
         [](const test::TempDir& dir) { SetDate(dir.Path("Options.txt"), k2040); }, 0, false},
        {"source dated 2040",
         [](const test::TempDir& dir) { SetDate(dir.Path("VoldPack.hex"), k2040); }, 0, false},
        {"existing target dated 2040",
         [](const test::TempDir& dir) { SetDate(dir.Path("Vold_KRT.hex"), k2040); }, 0, true},
    }),
    CaseName);

}  // namespace
}  // namespace vold
