// The tool interrupted by signals at fixed moments of a run, and a source
// rewritten while it runs: the target is always the old file or the
// complete new one, and no temporary file remains.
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

}  // namespace
}  // namespace vold
