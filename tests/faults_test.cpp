// The tool under faults: full disks, failing output, files of the wrong
// kind, huge lines and interruption. Whatever happens, an existing target
// stays as it was and no temporary file remains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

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
    command.replace(command.find("TOOL"), 4, std::string("timeout 20 ") + VOLD_KRT_BINARY);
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
      execl(VOLD_KRT_BINARY, VOLD_KRT_BINARY, "", "VoldPack.hex", nullptr);
      _exit(98);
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

// A source rewritten between capture and write-back (a build still
// running) is not written from: the target stays as it was.
TEST_F(Interrupted, ASourceThatChangesAfterCaptureIsNotWrittenFrom) {
  const std::string source = dir_.Path("VoldPack.hex");
  const std::string original = test::ReadBytes(source);
  std::string same_size = original;
  same_size[100] = same_size[100] == '0' ? '1' : '0';
  const std::function<void()> changes[] = {
      [&] { test::WriteBytes(source, same_size); },
      [&] { test::WriteBytes(source, ""); },
      [&] { test::WriteBytes(source, original + original); },
      [&] {
        test::WriteBytes(source + ".new", original);
        std::filesystem::rename(source + ".new", source);
      },
  };
  for (const auto& change : changes) {
    test::WriteBytes(source, original);
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
    // Stopped while capture reads: the change is made before write-back
    // opens the source again.
    int status = RunAndAct(Moment::kCapture, [&](pid_t child) {
      kill(child, SIGSTOP);
      change();
      kill(child, SIGCONT);
    });
    EXPECT_EQ(status, 1);
    ExpectTargetUntouched(dir_.path);
  }
}

}  // namespace
}  // namespace vold
