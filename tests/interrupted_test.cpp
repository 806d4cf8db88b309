// The tool interrupted by signals at fixed moments of a run, and a source
// rewritten while the run is held at one: the target is always the old file or the
// complete new one, and no temporary file remains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// A moment in a run: the call just after which the tool raises the signal
// in itself (tests/raise_signal.cpp), so that the moment is met whatever
// the speed of the run or the load of the machine.
struct Moment {
  const char* name;
  const char* at;  // VOLD_KRT_RAISE_AT
};
// Capture has read the source's first block, and more is to come.
const Moment kCapture{"capture", "read VoldPack.hex 1"};
// Capture has closed the source; write-back has not opened it again.
const Moment kBetweenThePasses{"between the passes", "close VoldPack.hex 1"};
// Write-back has written the temporary file's first block.
const Moment kWriteBack{"write-back", "write .tmp. 1"};
// The new target is in place; "Successful" is not printed yet.
const Moment kAfterRename{"after the rename", "rename Vold_KRT.hex 1"};

// Runs the tool on dir_'s files, which raises `signal_number` in itself at
// `moment`, with the signal ignored from the start when `ignored_at_start`;
// gives the exit status. A run that SIGSTOP holds is handed to `act`, then
// goes on.
class Interrupted : public Faults {
 protected:
  int RunAndSignal(const Moment& moment, int signal_number, bool ignored_at_start = false,
                   const std::vector<std::string>& arguments = {"", "VoldPack.hex"}) {
    return RunAndAct(
        moment, signal_number, ignored_at_start, [](pid_t) {}, arguments);
  }
  int RunAndAct(const Moment& moment, int signal_number, bool ignored_at_start,
                const std::function<void(pid_t)>& act,
                const std::vector<std::string>& arguments = {"", "VoldPack.hex"}) {
    const std::string mark = dir_.Path("raised");
    std::filesystem::remove(mark);
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      int errors = open(errors_.Path("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 1);
      dup2(errors, 2);
      if (ignored_at_start) signal(signal_number, SIG_IGN);
      if (chdir(dir_.path.c_str()) != 0) _exit(99);
      setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      setenv("VOLD_KRT_RAISE_SIGNAL", std::to_string(signal_number).c_str(), 1);
      setenv("VOLD_KRT_RAISE_AT", moment.at, 1);
      setenv("VOLD_KRT_RAISED_MARK", mark.c_str(), 1);
      setenv("LD_PRELOAD", VOLD_KRT_RAISE_SIGNAL_SHIM, 1);
      test::ExecTool(arguments);
    }
    int status = 0;
    while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
      act(child);
      kill(child, SIGCONT);
    }
    EXPECT_TRUE(test::Exists(mark)) << "the run ended before " << moment.name;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // What the last run wrote to standard error.
  std::string Errors() const { return test::ReadBytes(errors_.Path("errors")); }
  test::TempDir errors_;  // outside dir_, whose files the tests count
  void SetUp() override {
    Faults::SetUp();
    // More than one block of the tool's reads, so that capture has more to
    // read after its first.
    static const std::string image = test::JoinLines(test::MakeImageLines(14000, 30));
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
    for (const Moment& moment : {kCapture, kBetweenThePasses, kWriteBack, kAfterRename}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " " + moment.name);
      test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
      EXPECT_EQ(RunAndSignal(moment, signal_number), 128 + signal_number);
      if (std::string(moment.at) == kAfterRename.at) {
        ExpectNewTargetAndNoTemporaryFile();
        EXPECT_EQ(Errors(), "vold_krt: interrupted; Vold_KRT.hex already holds the new image\r\n");
      } else {
        ExpectTargetUntouched(dir_.path);
        EXPECT_EQ(Errors(), "vold_krt: interrupted; Vold_KRT.hex was left as it was\r\n");
      }
    }
  }
}

// A batch interrupted while it writes its second image: the first image is
// whole, the second is not there, the third is never begun, and no
// temporary file remains.
TEST_F(Interrupted, ABatchInterruptedPartWayKeepsTheImagesBeforeAndNoTemporaryFile) {
  test::WriteBytes(dir_.Path("t.csv"), "Target,SourceSsid\r\na.hex,1\r\nb.hex,2\r\nc.hex,3\r\n");
  const Moment second{"the second image", "write b.hex.tmp. 1"};
  EXPECT_EQ(RunAndSignal(second, SIGINT, false, {"--batch", "t.csv"}), 128 + SIGINT);
  const std::string a = test::ReadBytes(dir_.Path("a.hex"));
  EXPECT_EQ(a.size(), test::ReadBytes(dir_.Path("VoldPack.hex")).size());
  EXPECT_EQ(a.substr(a.size() - 13), ":00000001FF\r\n");
  EXPECT_FALSE(test::Exists(dir_.Path("b.hex")));
  EXPECT_FALSE(test::Exists(dir_.Path("c.hex")));
  for (const std::string& name : dir_.Names())
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
}

// Under nohup, or in a background job, an ignored signal stays ignored.
TEST_F(Interrupted, SignalsIgnoredAtStartStayIgnored) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
    EXPECT_EQ(RunAndSignal(kWriteBack, signal_number, true), 0);
    ExpectNewTargetAndNoTemporaryFile();
  }
}

// A source rewritten while the tool runs (a build still running) is not
// written from: the target stays as it was, whether capture was reading it
// or had just closed it. The points of write-back's reading at which the
// source changes are fixed in the unit tests of write-back.
TEST_F(Interrupted, ASourceThatChangesWhileTheToolRunsIsNeverWrittenFrom) {
  const std::string source = dir_.Path("VoldPack.hex");
  const std::string original = test::ReadBytes(source);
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
  for (const Moment& moment : {kCapture, kBetweenThePasses}) {
    for (size_t i = 0; i < std::size(changes); ++i) {
      SCOPED_TRACE("change " + std::to_string(i) + " " + moment.name);
      test::WriteBytes(source, original);
      test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
      EXPECT_EQ(RunAndAct(moment, SIGSTOP, false, [&](pid_t) { changes[i](); }), 1);
      ExpectTargetUntouched(dir_.path);
    }
  }
}

}  // namespace
}  // namespace vold
