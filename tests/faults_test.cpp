// The tool under faults: full disks, failing output, files of the wrong
// kind, huge lines and interruption. Whatever happens, an existing target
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

#include "run/text_files.h"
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
    std::string target = test::ReadBytes(directory + "/Vold_KRT.hex");
    EXPECT_TRUE(target == "precious\r\n") << "the target changed, to " << target.size() << " bytes";
    for (const std::string& name : test::TempDir::NamesIn(directory))
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
  test::TempDir dir_;
};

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

// What a run with `target` as the target prints, its status and reason.
struct TargetRun {
  int status;
  std::string output, errors;
};

class Targets : public Faults {
 protected:
  // With `output` other than "out", standard output goes there and is not
  // kept.
  TargetRun RunWithTarget(const std::string& target, const std::string& output = "out") {
    test::WriteBytes(dir_.Path("out"), "");
    std::string command = "cd " + dir_.path + " && timeout 20 " + test::ToolShellCommand() +
                          " Options.txt VoldPack.hex '" + target + "' > " + output + " 2> errors";
    int status = std::system(command.c_str());
    return {WEXITSTATUS(status), test::ReadBytes(dir_.Path("out")),
            test::ReadBytes(dir_.Path("errors"))};
  }
  std::string Patched() {
    RunWithTarget("reference.hex");
    return test::ReadBytes(dir_.Path("reference.hex"));
  }
  void ExpectNoTemporaryFile(const std::string& directory) {
    for (const std::string& name : test::TempDir::NamesIn(directory))
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
};

// Only a regular file is replaced: anything else is refused without being
// opened, so a FIFO cannot hang the run and a device stays a device.
TEST_F(Targets, OnlyRegularFilesAreReplaced) {
  mkfifo(dir_.Path("fifo").c_str(), 0600);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir_.Path("socket");
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  symlink("/proc/self/fd/1", dir_.Path("to-stdout").c_str());
  symlink("missing.hex", dir_.Path("dangling").c_str());
  symlink("dangling", dir_.Path("to-dangling").c_str());
  symlink("/dev/full", dir_.Path("to-device").c_str());
  symlink("loop-b", dir_.Path("loop-a").c_str());
  symlink("loop-a", dir_.Path("loop-b").c_str());
  mkdir(dir_.Path("adir").c_str(), 0755);
  const struct {
    std::string target, reason, output = "out";
  } cases[] = {
      {"/dev/full", "not a regular file"},
      {"fifo", "not a regular file"},
      {"socket", "not a regular file"},
      {"to-stdout", "not a regular file", "/dev/null"},  // the link leads to /dev/null
      {"to-device", "not a regular file"},
      {"dangling", "a symbolic link that leads to no file"},
      {"to-dangling", "a symbolic link that leads to no file"},
      {"loop-a", "Too many levels of symbolic links"},
      {"adir", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    struct stat before, after;
    ASSERT_EQ(lstat((c.target[0] == '/' ? c.target : dir_.Path(c.target)).c_str(), &before), 0);
    TargetRun run = RunWithTarget(c.target, c.output);
    EXPECT_EQ(run.status, 1);
    if (c.output == "out") {
      EXPECT_NE(run.output.find("** ERROR: Not able to write Hex file \"" + c.target + "\"\r\n"),
                std::string::npos);
    }
    EXPECT_EQ(run.errors, "vold_krt: " + c.target + ": " + c.reason + "\r\n");
    ASSERT_EQ(lstat((c.target[0] == '/' ? c.target : dir_.Path(c.target)).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  close(listener);
  ExpectNoTemporaryFile(dir_.path);
  ExpectNoTemporaryFile("/dev");
  EXPECT_FALSE(test::Exists(dir_.Path("missing.hex")));
}

// A link, or a chain of links, to a regular file stays, and the file it
// leads to is replaced in its own folder.
TEST_F(Targets, LinksToRegularFilesAreFollowed) {
  const std::string patched = Patched();
  mkdir(dir_.Path("elsewhere").c_str(), 0755);
  test::WriteBytes(dir_.Path("elsewhere/real.hex"), "old\r\n");
  symlink("elsewhere/real.hex", dir_.Path("link").c_str());
  symlink("link", dir_.Path("link-to-link").c_str());
  symlink(dir_.Path("elsewhere/real.hex").c_str(), dir_.Path("absolute-link").c_str());
  for (const char* target : {"link", "link-to-link", "absolute-link"}) {
    SCOPED_TRACE(target);
    test::WriteBytes(dir_.Path("elsewhere/real.hex"), "old\r\n");
    TargetRun run = RunWithTarget(target);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(std::string("Successful: new parameters stored in ") + target),
              std::string::npos);
    struct stat info;
    ASSERT_EQ(lstat(dir_.Path(target).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(test::ReadBytes(dir_.Path("elsewhere/real.hex")) == patched);
    ExpectNoTemporaryFile(dir_.path);
    ExpectNoTemporaryFile(dir_.Path("elsewhere"));
  }
}

// Names up to the longest a folder takes (255 bytes) work; the temporary
// name is shortened to fit beside them.
TEST_F(Targets, LongTargetNamesWork) {
  const std::string patched = Patched();
  for (size_t length : {244u, 245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    std::string name = std::string(length - 4, 'n') + ".hex";
    test::WriteBytes(dir_.Path(name), "old\r\n");
    EXPECT_EQ(RunWithTarget(name).status, 0);
    EXPECT_TRUE(test::ReadBytes(dir_.Path(name)) == patched);
    ExpectNoTemporaryFile(dir_.path);
    // A failure after the shortened temporary file exists still removes it.
    std::string full = "cd " + dir_.path + " && ulimit -f 16 && " + test::ToolShellCommand() +
                       " Options.txt VoldPack.hex '" + name + "' > /dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(full.c_str())), 101);
    EXPECT_TRUE(test::ReadBytes(dir_.Path(name)) == patched);
    ExpectNoTemporaryFile(dir_.path);
    std::filesystem::remove(dir_.Path(name));
  }
}

// Root rewriting another user's file keeps its owner and group; a user who
// may not set them gets a file without the setuid and setgid bits.
TEST_F(Targets, OwnerAndGroupStayWhereTheProcessMaySetThem) {
  if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  const std::string target = dir_.Path("Vold_KRT.hex");
  ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(target.c_str(), 06755), 0);
  ASSERT_EQ(RunWithTarget("Vold_KRT.hex").status, 0);
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
  EXPECT_EQ(info.st_mode & 07777, 06755u);

  // The same file rewritten by a user (nobody) who owns neither it nor its
  // group, in a folder anyone may write.
  test::WriteBytes(target, "old\r\n");
  ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(target.c_str(), 06777), 0);
  ASSERT_EQ(chmod(dir_.path.c_str(), 0777), 0);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir_.path.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    test::ExecTool({"", ""});
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0777u);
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

// A moment in a run, told by what the run does to the files.
enum class Moment {
  kCapture,     // capture reads the source
  kWriteBack,   // the temporary file has just been made
  kAfterRename  // the new target is in place; "Successful" cannot be printed
};

// Runs the tool on dir_'s files, with `ignored` (a signal number, or 0)
// ignored from the start, does `act` to it at `moment`, and gives the exit
// status.
class Interrupted : public Faults {
 protected:
  int RunAndSignal(Moment moment, int signal_number, bool ignored_at_start = false) {
    return RunAndAct(
        moment, [&](pid_t child) { kill(child, signal_number); },
        ignored_at_start ? signal_number : 0);
  }
  int RunAndAct(Moment moment, const std::function<void(pid_t)>& act, int ignored = 0) {
    int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    if (moment == Moment::kCapture)
      inotify_add_watch(watch, dir_.Path("VoldPack.hex").c_str(), IN_ACCESS);
    else
      inotify_add_watch(watch, dir_.path.c_str(),
                        moment == Moment::kWriteBack ? IN_CREATE : IN_MOVED_TO);
    int output[2];
    EXPECT_EQ(pipe(output), 0);
    if (moment == Moment::kAfterRename) {
      // Standard output is a pipe with room for the two progress lines only.
      fcntl(output[1], F_SETPIPE_SZ, 4096);
      int room = fcntl(output[1], F_GETPIPE_SZ);
      std::string fill(static_cast<size_t>(room) - 84, 'x');
      EXPECT_EQ(write(output[1], fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    }
    pid_t child = fork();
    if (child == 0) {
      dup2(moment == Moment::kAfterRename ? output[1] : open("/dev/null", O_WRONLY), 1);
      dup2(open("/dev/null", O_WRONLY), 2);
      if (ignored != 0) signal(ignored, SIG_IGN);
      if (chdir(dir_.path.c_str()) != 0) _exit(99);
      test::ExecTool({"", "VoldPack.hex"});
    }
    close(output[1]);
    bool sent = false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      pollfd ready{watch, POLLIN, 0};
      if (sent || poll(&ready, 1, 10) <= 0) continue;
      alignas(inotify_event) char events[4096];
      ssize_t length = read(watch, events, sizeof events);
      for (char* p = events; p < events + std::max<ssize_t>(length, 0);) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        std::string name = event->len > 0 ? event->name : "";
        bool meant = moment == Moment::kCapture ||
                     (moment == Moment::kWriteBack && name.find(".tmp.") != std::string::npos) ||
                     (moment == Moment::kAfterRename && name == "Vold_KRT.hex");
        if (meant && !sent) {
          act(child);
          sent = true;
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
    close(watch);
    close(output[0]);
    EXPECT_TRUE(sent) << "the run ended before the moment came";
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void SetUp() override {
    Faults::SetUp();
    // Large enough that each moment lasts long after the signal is sent.
    static const std::string image = test::JoinLines(test::MakeImageLines(200000, 30));
    test::WriteBytes(dir_.Path("VoldPack.hex"), image);
  }
  void ExpectNewTargetAndNoTemporaryFile() {
    std::string target = test::ReadBytes(dir_.Path("Vold_KRT.hex"));
    EXPECT_EQ(target.size(), test::ReadBytes(dir_.Path("VoldPack.hex")).size());
    EXPECT_EQ(target.substr(target.size() - 13), ":00000001FF\r\n");
    for (const std::string& name : dir_.Names())
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
};

const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Every signal that would end the process ends it through the clean-up: the
// target is the old file or the complete new one, never a temporary file.
TEST_F(Interrupted, EverySignalAtEveryMomentLeavesTheOldOrTheNewTarget) {
  for (int signal_number : kEndingSignals) {
    for (Moment moment : {Moment::kCapture, Moment::kWriteBack, Moment::kAfterRename}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " at moment " +
                   std::to_string(static_cast<int>(moment)));
      test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
      EXPECT_EQ(RunAndSignal(moment, signal_number), 128 + signal_number);
      if (moment == Moment::kAfterRename) {
        ExpectNewTargetAndNoTemporaryFile();
      } else {
        ExpectTargetUntouched(dir_.path);
      }
    }
  }
}

// Under nohup, or in a background job, an ignored signal stays ignored.
TEST_F(Interrupted, SignalsIgnoredAtStartStayIgnored) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
    EXPECT_EQ(RunAndSignal(Moment::kWriteBack, signal_number, true), 0);
    ExpectNewTargetAndNoTemporaryFile();
  }
}

// A source rewritten while the tool runs (a build still running) is not
// written from: the target stays as it was. The signal stops the tool
// while capture reads, but on a loaded machine it may come only after
// write-back has opened the source again, or has read past the change;
// then the target the unchanged source gives is right too. Nothing else
// is: a target that holds the change, or another status. The points at
// which the source changes are fixed in the unit tests of write-back.
TEST_F(Interrupted, ASourceThatChangesWhileTheToolRunsIsNeverWrittenWrong) {
  const std::string source = dir_.Path("VoldPack.hex");
  const std::string original = test::ReadBytes(source);
  test::TempDir unchanged;
  test::WriteBytes(unchanged.Path("Options.txt"), test::ReadBytes(dir_.Path("Options.txt")));
  test::WriteBytes(unchanged.Path("VoldPack.hex"), original);
  ASSERT_EQ(test::RunBinary(unchanged.path, {"", "VoldPack.hex"}).status, 0);
  const std::string expected = test::ReadBytes(unchanged.Path("Vold_KRT.hex"));
  std::string same_size = original;
  size_t digit = original.size() - 40;  // in the last data record
  same_size[digit] = same_size[digit] == '0' ? '1' : '0';
  const std::function<void()> changes[] = {
      [&] {
        // In place, with the modification time set back, as a tool that
        // keeps times does.
        struct stat before;
        ASSERT_EQ(stat(source.c_str(), &before), 0);
        test::WriteBytes(source, same_size);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
      },
      [&] { test::WriteBytes(source, ""); },
      [&] { test::WriteBytes(source, original + original); },
      [&] {
        test::WriteBytes(source + ".new", original);
        std::filesystem::rename(source + ".new", source);
      },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE("change " + std::to_string(i));
    test::WriteBytes(source, original);
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
    int status = RunAndAct(Moment::kCapture, [&](pid_t child) {
      kill(child, SIGSTOP);
      changes[i]();
      kill(child, SIGCONT);
    });
    if (status == 0) {
      EXPECT_TRUE(test::ReadBytes(dir_.Path("Vold_KRT.hex")) == expected)
          << "a target other than the unchanged source gives";
      for (const std::string& name : dir_.Names())
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
    } else {
      EXPECT_EQ(status, 1);
      ExpectTargetUntouched(dir_.path);
    }
  }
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
