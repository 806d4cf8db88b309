// The tool under faults: full disks, failing output, files of the wrong
// kind, huge lines and interruption. Whatever happens, an existing target
// stays as it was and no temporary file remains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// Unmounts a file system mounted for a test, however the test ends.
struct Mounted {
  explicit Mounted(std::string point) : path(std::move(point)) {}
  ~Mounted() { umount(path.c_str()); }
  std::string path;
};

std::string LastLine(const std::string& output) {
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
    EXPECT_EQ(test::ReadBytes(directory + "/Vold_KRT.hex"), "precious\r\n");
    for (const std::string& name : test::TempDir::NamesIn(directory))
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
  test::TempDir dir_;
};

TEST_F(Faults, WriteBeyondTheFileSizeLimitIsADiskFullRuntimeError) {
  // The limit (in 1024-byte blocks) makes every write past it fail, as on a
  // full disk.
  RunResult result = test::RunBinary(dir_.path, {}, "", "ulimit -f 16;");
  EXPECT_EQ(result.status, 101);
  std::string last = LastLine(result.output);
  EXPECT_EQ(last.substr(0, 21), "Runtime error 101 at ");
  EXPECT_EQ(last.back(), '.');
  EXPECT_EQ(result.output.find("Successful"), std::string::npos);
  EXPECT_EQ(result.output.find("Vold_KRT v2.2 end."), std::string::npos);
  ExpectTargetUntouched(dir_.path);
}

TEST_F(Faults, FullTmpfsIsADiskFullRuntimeError) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir small;
  if (mount("tmpfs", small.path.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount tmpfs here";
  Mounted mounted(small.path);
  test::WriteBytes(small.Path("Vold_KRT.hex"), "precious\r\n");
  RunResult result = test::RunBinary(dir_.path, {"", "", small.Path("Vold_KRT.hex")});
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(LastLine(result.output).substr(0, 21), "Runtime error 101 at ");
  ExpectTargetUntouched(small.path);
}

TEST_F(Faults, DirectoriesInPlaceOfFilesAreFilesThatFailToOpen) {
  mkdir(dir_.Path("adir").c_str(), 0755);
  RunResult result = test::RunBinary(dir_.path, {"adir"});
  EXPECT_EQ(result.output, "** ERROR: No Input file \"adir\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  result = test::RunBinary(dir_.path, {"", "adir"});
  EXPECT_NE(result.output.find("** ERROR: No .Hex file \"adir\" found\r\n"), std::string::npos);
  EXPECT_EQ(result.status, 1);
  ExpectTargetUntouched(dir_.path);
}

TEST_F(Faults, UnwritableTargetDirectoryGivesTheWriteError) {
  std::string locked = dir_.Path("locked");
  mkdir(locked.c_str(), 0555);
  // Root writes into any directory whatever its mode, but not into a file
  // system mounted read-only.
  bool mounted = geteuid() == 0 && mount("tmpfs", locked.c_str(), "tmpfs", MS_RDONLY, "") == 0;
  if (geteuid() == 0 && !mounted) GTEST_SKIP() << "cannot make a directory root cannot write";
  std::unique_ptr<Mounted> unmount = mounted ? std::make_unique<Mounted>(locked) : nullptr;
  RunResult result = test::RunBinary(dir_.path, {"Options.txt", "VoldPack.hex", "locked/t.hex"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("** ERROR: Not able to write Hex file \"locked/t.hex\"\r\n"),
            std::string::npos);
  EXPECT_TRUE(test::TempDir::NamesIn(locked).empty());
}

TEST_F(Faults, HugeLinesWithoutLineEndsAreHandled) {
  const std::string huge(40 << 20, '7');
  test::WriteBytes(dir_.Path("huge.txt"), ">" + huge);
  RunResult result = test::RunBinary(dir_.path, {"huge.txt"});
  EXPECT_NE(result.output.find("** ERROR: Wrong parameters\r\n"), std::string::npos);
  EXPECT_EQ(result.status, 1);

  std::vector<std::string> image = test::MakeImageLines(40, 20);
  test::WriteBytes(dir_.Path("tail.hex"), test::JoinLines(image) + ":" + huge);
  result = test::RunBinary(dir_.path, {"", "tail.hex", "out.hex"});
  EXPECT_EQ(result.status, 0);
  std::string out = test::ReadBytes(dir_.Path("out.hex"));
  EXPECT_EQ(out.size(), test::JoinLines(image).size() + huge.size() + 3);
  EXPECT_EQ(out.substr(out.size() - 5), "777\r\n");

  image[21] = ":" + huge;  // inside the window
  test::WriteBytes(dir_.Path("window.hex"), test::JoinLines(image));
  result = test::RunBinary(dir_.path, {"", "window.hex"});
  EXPECT_NE(result.output.find("** ERROR: Bad record at line 22 of Hex file \"window.hex\"\r\n"),
            std::string::npos);
  ExpectTargetUntouched(dir_.path);
}

// Feeds the source through a pipe, stops in the middle of the write-back
// and interrupts the tool there.
TEST_F(Faults, InterruptionDuringWriteBackRemovesTheTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    std::string fifo = dir_.Path("pipe.hex");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string image = test::JoinLines(test::MakeImageLines(200, 30));
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      if (chdir(dir_.path.c_str()) != 0) _exit(99);
      execl(VOLD_KRT_BINARY, VOLD_KRT_BINARY, "", "pipe.hex", nullptr);
      _exit(98);
    }
    int capture = open(fifo.c_str(), O_WRONLY);  // capture reads the whole image
    ASSERT_EQ(write(capture, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    close(capture);
    int write_back = open(fifo.c_str(), O_WRONLY);  // write-back waits for the rest
    ASSERT_EQ(write(write_back, image.data(), image.size() / 2),
              static_cast<ssize_t>(image.size() / 2));
    bool temp_seen = false;
    for (int i = 0; i < 500 && !temp_seen; ++i) {
      for (const std::string& name : test::TempDir::NamesIn(dir_.path))
        temp_seen = temp_seen || name.find(".tmp.") != std::string::npos;
      if (!temp_seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temp_seen);
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    close(write_back);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    ExpectTargetUntouched(dir_.path);
  }
}

}  // namespace
}  // namespace vold
