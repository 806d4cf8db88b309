// The tool under faults: full disks, failing output, files of the wrong
// kind, huge lines and memory. Whatever happens, an existing target
// stays as it was and no temporary file remains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

#include "faults_fixture.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

TEST_F(Faults, WriteBeyondTheFileSizeLimitIsADiskFullRuntimeError) {
  // The limit (in 1024-byte blocks) makes every write past it fail, as on a
  // full disk: when Close flushes an image that fits the buffer, while
  // lines are written for one larger than the buffer.
  const struct {
    size_t image_lines;
    std::string last_line;
  } cases[] = {
      {600, "Runtime error 101 at Close."},
      {4000, "Runtime error 101 at WriteLine."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_line);
    std::string image = test::JoinLines(test::MakeImageLines(c.image_lines, 30));
    ASSERT_GT(image.size(), 16u << 10);
    test::WriteBytes(dir_.Path("VoldPack.hex"), image);
    RunResult result = test::RunBinary(dir_.path, {}, "", "ulimit -f 16;");
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(LastLine(result.output), c.last_line);
    EXPECT_EQ(result.output.find("Successful"), std::string::npos);
    EXPECT_EQ(result.output.find("Vold_KRT v2.2 end."), std::string::npos);
    ExpectTargetUntouched(dir_.path);
  }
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

// A directory where a file is read fails to open, with the system's
// reason, whatever command reads it.
TEST_F(Faults, DirectoriesInPlaceOfFilesAreFilesThatFailToOpen) {
  mkdir(dir_.Path("adir").c_str(), 0755);
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"adir"}, "** ERROR: No Input file \"adir\" found\r\n"},
      {{"Options.txt", "adir"}, "** ERROR: No .Hex file \"adir\" found\r\n"},
      {{"--inspect", "adir"}, "** ERROR: No .Hex file \"adir\" found\r\n"},
      {{"--check", "adir"}, "** ERROR: No Input file \"adir\" found\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    RunResult result = test::RunBinary(dir_.path, c.arguments);
    EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    EXPECT_NE((result.output + result.errors).find("adir: Is a directory\r\n"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.status, 1);
    ExpectTargetUntouched(dir_.path);
  }
}

// A target that cannot be renamed over (a file mounted on it, as a
// container's bind mount is) is refused, and its temporary file goes.
TEST_F(Faults, ATargetThatCannotBeReplacedStaysAndLeavesNoTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file on the target needs root";
  test::WriteBytes(dir_.Path("mounted.hex"), "precious\r\n");
  if (mount(dir_.Path("mounted.hex").c_str(), dir_.Path("Vold_KRT.hex").c_str(), nullptr, MS_BIND,
            nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount a file here";
  Mounted mounted(dir_.Path("Vold_KRT.hex"));
  RunResult result = test::RunBinary(dir_.path, {});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n"),
            std::string::npos);
  EXPECT_EQ(result.output.find("Successful"), std::string::npos);
  EXPECT_EQ(result.errors, "vold_krt: Vold_KRT.hex: Device or resource busy\r\n");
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

// A source must be read twice as the same bytes, so only a regular file
// is taken; a pipe or FIFO is refused at once, without waiting for a writer.
TEST_F(Faults, OnlyARegularFileIsTakenAsTheSource) {
  mkfifo(dir_.Path("fifo.hex").c_str(), 0600);
  const struct {
    std::string command, source;
    bool accepted;
  } cases[] = {
      {"cat VoldPack.hex | TOOL Options.txt /dev/stdin t.hex", "/dev/stdin", false},
      {"TOOL Options.txt fifo.hex t.hex", "fifo.hex", false},
      {"TOOL Options.txt /dev/null t.hex", "/dev/null", false},
      {"TOOL Options.txt /dev/stdin t.hex < VoldPack.hex", "/dev/stdin", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    test::WriteBytes(dir_.Path("t.hex"), "precious\r\n");
    std::string command = c.command;
    command.replace(command.find("TOOL"), 4, "timeout 20 " + test::ToolShellCommand());
    int status = std::system(("cd " + dir_.path + " && " + command + " > out 2> errors").c_str());
    std::string output = test::ReadBytes(dir_.Path("out"));
    std::string errors = test::ReadBytes(dir_.Path("errors"));
    if (c.accepted) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_NE(output.find("Successful: new parameters stored in t.hex\r\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output,
              "Reading configuration file Options.txt...\r\n"
              "** ERROR: No .Hex file \"" +
                  c.source +
                  "\" found\r\n"
                  "** ERROR: Not able to write Hex file \"t.hex\"\r\n"
                  "Vold_KRT v2.2 end.\r\n");
    EXPECT_EQ(errors.find("vold_krt: " + c.source + ": not a regular file\r\n"), 0u) << errors;
    EXPECT_EQ(test::ReadBytes(dir_.Path("t.hex")), "precious\r\n");
  }
}

// Out of memory anywhere: a runtime error with the system's number for
// it, and the clean-up of any runtime error.
TEST_F(Faults, RunningOutOfMemoryIsARuntimeErrorThatCleansUp) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limits tried";
#endif
  if (test::UnderEmulation())
    GTEST_SKIP() << "the limits would hold the emulator, which needs far more address space "
                    "for its translation buffer than the tool";
  std::string patched;
  bool failed_for_memory = false;
  // Steps finer than the file buffers, so that some limit falls between
  // starting the program and making its last buffer.
  for (int limit = 4000; limit <= 12000; limit += 32) {
    SCOPED_TRACE(limit);
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
    RunResult result =
        test::RunBinary(dir_.path, {}, "", "ulimit -v " + std::to_string(limit) + ";");
    std::string target = test::ReadBytes(dir_.Path("Vold_KRT.hex"));
    for (const std::string& name : dir_.Names())
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
    if (result.status == 0) {
      EXPECT_NE(target, "precious\r\n");
      continue;
    }
    EXPECT_TRUE(target == "precious\r\n");
    if (result.output.empty()) continue;  // the system could not even start the program
    EXPECT_EQ(result.status, 12) << result.output;
    EXPECT_EQ(LastLine(result.output), "Runtime error 012 at Allocate.");
    failed_for_memory = true;
  }
  EXPECT_TRUE(failed_for_memory) << "no limit tried made an allocation fail";
}

// A target whose data cannot be flushed to the disk is never put in place:
// any failure of the sync is a runtime error.
TEST_F(Faults, AFailedSyncOfTheTargetIsARuntimeError) {
  for (int error : {EIO, EINVAL, EROFS}) {
    SCOPED_TRACE(error);
    RunResult result =
        test::RunBinary(dir_.path, {}, "",
                        "export ASAN_OPTIONS=verify_asan_link_order=0 VOLD_KRT_FSYNC_ERROR=" +
                            std::to_string(error) + " LD_PRELOAD=" + VOLD_KRT_FAIL_FSYNC + ";");
    EXPECT_EQ(result.status, error);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at Close.", error);
    EXPECT_EQ(LastLine(result.output), line);
    ExpectTargetUntouched(dir_.path);
  }
}

// "Successful" means the new image is complete: a console that fails after
// it (a reader that went away, as `vold_krt | head -n 2` does) changes only
// the status.
TEST_F(Faults, AConsoleThatFailsAfterSuccessLeavesTheCompleteNewTarget) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[1], F_SETPIPE_SZ, 4096);
  const std::string lines =
      "Reading configuration file Options.txt...\r\n"
      "Reading source hex file VoldPack.hex...\r\n"
      "Successful: new parameters stored in Vold_KRT.hex\r\n";
  // Room for the three lines and no more: the closing line waits.
  std::string fill(static_cast<size_t>(fcntl(output[1], F_GETPIPE_SZ)) - lines.size(), 'x');
  ASSERT_EQ(write(output[1], fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
  pid_t child = fork();
  if (child == 0) {
    close(output[0]);
    dup2(output[1], 1);
    dup2(open("/dev/null", O_WRONLY), 2);
    if (chdir(dir_.path.c_str()) != 0) _exit(99);
    test::ExecTool({});
  }
  close(output[1]);
  int waiting = 0;
  for (int i = 0; i < 20000 && waiting < static_cast<int>(fill.size() + lines.size()); ++i) {
    ioctl(output[0], FIONREAD, &waiting);
    usleep(500);
  }
  ASSERT_EQ(waiting, static_cast<int>(fill.size() + lines.size()));
  close(output[0]);  // the reader goes away: the closing line fails
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EPIPE);
  std::string target = test::ReadBytes(dir_.Path("Vold_KRT.hex"));
  EXPECT_EQ(test::SplitCrLf(target).size(), 4000u);
  EXPECT_EQ(target.substr(target.size() - 13), ":00000001FF\r\n");
  for (const std::string& name : dir_.Names())
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
}

// The change time is part of a file's identity: a writer can set the
// modification time back, but not the change time.
TEST_F(Faults, SettingTheModificationTimeBackStillChangesTheIdentity) {
  const std::string name = dir_.Path("VoldPack.hex");
  TextReader reader;
  platform::FileIdentity before, after;
  ASSERT_TRUE(OpenRegularForReading(reader, name, before));
  // File times come from the kernel's coarse clock: once it has passed the
  // change time, any change gives a later one.
  timespec now;
  do clock_gettime(CLOCK_REALTIME_COARSE, &now);
  while (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec <= before.changed_ns);
  struct stat info;
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  after = CurrentIdentity(reader);
  EXPECT_EQ(after.modified_ns, before.modified_ns);
  EXPECT_EQ(after.size, before.size);
  EXPECT_FALSE(after == before);
}

}  // namespace
}  // namespace vold
