#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform_memory.h"
#include "run/diagnostics.h"
#include "run/platform.h"
#include "test_support.h"

namespace vold {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  std::string parameter_file, source, target;
  bool show;
};

TEST(RunDriver, FillsNamesAndFlagFromDefaultsAndArguments) {
  const CommandLineCase cases[] = {
      {{}, "Options.txt", "VoldPack.hex", "Vold_KRT.hex", false},
      {{"/v"}, "Options.txt", "VoldPack.hex", "Vold_KRT.hex", true},
      {{"/v", "a.hex", "b.hex"}, "Options.txt", "a.hex", "b.hex", true},
      {{"p.txt"}, "p.txt", "VoldPack.hex", "Vold_KRT.hex", false},
      {{"/V"}, "/V", "VoldPack.hex", "Vold_KRT.hex", false},
      {{"", "", "t.hex"}, "Options.txt", "VoldPack.hex", "t.hex", false},
      {{"p.txt", "", ""}, "p.txt", "VoldPack.hex", "Vold_KRT.hex", false},
      {{"p.txt", "s.hex", "t.hex", "extra", "more"}, "p.txt", "s.hex", "t.hex", false},
      {{"/v "}, "/v ", "VoldPack.hex", "Vold_KRT.hex", false},
      // The first "--" is left out, and what follows it is a name.
      {{"--", "/v"}, "/v", "VoldPack.hex", "Vold_KRT.hex", false},
      {{"--", "-p.txt", "s.hex", "t.hex"}, "-p.txt", "s.hex", "t.hex", false},
      {{"/v", "--", "a.hex", "--"}, "Options.txt", "a.hex", "--", true},
      {{"p.txt", "--", "s.hex"}, "p.txt", "s.hex", "Vold_KRT.hex", false},
  };
  test::TempDir dir;
  for (const CommandLineCase& c : cases) {
    RunState state;
    test::RunInProcess(dir.path, c.arguments, [&](const RunState& ended) {
      state.ParameterFileName = ended.ParameterFileName;
      state.SourceImageName = ended.SourceImageName;
      state.TargetImageName = ended.TargetImageName;
      state.ShowParameters = ended.ShowParameters;
    });
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(state.ParameterFileName, c.parameter_file);
    EXPECT_EQ(state.SourceImageName, c.source);
    EXPECT_EQ(state.TargetImageName, c.target);
    EXPECT_EQ(state.ShowParameters, c.show);
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(RunDriver, MissingParameterFileEndsWithErrorAndClosingLineAndStatusOne) {
  test::TempDir dir;
  test::RunResult result = test::RunInProcess(dir.path, {});
  EXPECT_EQ(result.output,
            "** ERROR: No Input file \"Options.txt\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(RunDriver, GoodRunExitsWithZeroAndRunStatusDoesNotCarryOver) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  test::WriteBytes(dir.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(40, 20)));
  EXPECT_EQ(test::RunInProcess(dir.path, {"missing.txt"}).status, 1);
  test::RunResult result = test::RunInProcess(dir.path, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Successful: new parameters stored in Vold_KRT.hex\r\n"
            "Vold_KRT v2.2 end.\r\n");
}

// Failures that a real disk gives only by chance, asked of the files in
// memory: each ends the run as its kind must, and no temporary file stays.
class InjectedFailure : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_.Path("Options.txt"), test::SampleParameterFile());
    test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  }
  void TearDown() override { memory_files::ClearFailures(); }
  void WriteImage(size_t lines) {
    test::WriteBytes(dir_.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(lines, 30)));
  }
  std::string LastLine(const std::string& output) {
    std::vector<std::string> lines = test::SplitCrLf(output);
    return lines.empty() ? "" : lines.back();
  }
  void ExpectTargetUntouched() {
    EXPECT_EQ(test::ReadBytes(dir_.Path("Vold_KRT.hex")), "precious\r\n");
    for (const std::string& name : dir_.Names())
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
  test::TempDir dir_;
};

TEST_F(InjectedFailure, AReadErrorAfterOpeningIsARuntimeError) {
  WriteImage(100);
  memory_files::FailReadsOf(dir_.Path("VoldPack.hex"), EIO);
  test::RunResult result = test::RunInProcess(dir_.path, {});
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Runtime error 005 at ReadLine.\r\n");
  EXPECT_EQ(result.status, EIO);
  ExpectTargetUntouched();
}

// The disk fills while the target is written: within the buffer the
// failure comes when Close flushes it, beyond it while lines are written.
TEST_F(InjectedFailure, AFullDiskIsRuntimeError101WhereTheWriteFails) {
  const struct {
    size_t image_lines;
    std::string last_line;
  } cases[] = {
      {100, "Runtime error 101 at Close."},
      {4000, "Runtime error 101 at WriteLine."},  // larger than the buffer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_line);
    WriteImage(c.image_lines);
    memory_files::FailWritesAfter(1000);
    test::RunResult result = test::RunInProcess(dir_.path, {});
    memory_files::ClearFailures();
    EXPECT_EQ(LastLine(result.output), c.last_line);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.output.find("Successful"), std::string::npos);
    ExpectTargetUntouched();
  }
}

TEST_F(InjectedFailure, AFailedRenameOrSyncLeavesTheOldTarget) {
  WriteImage(100);
  memory_files::FailRenames(EBUSY);
  test::RunResult result = test::RunInProcess(dir_.path, {});
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.errors, "vold_krt: Vold_KRT.hex: " +
                               platform::ReasonText(platform::SystemError("rename", EBUSY)) +
                               "\r\n");
  EXPECT_EQ(result.status, 1);
  ExpectTargetUntouched();

  memory_files::ClearFailures();
  memory_files::FailSyncs(EIO);
  result = test::RunInProcess(dir_.path, {});
  EXPECT_EQ(LastLine(result.output), "Runtime error 005 at Close.");
  EXPECT_EQ(result.status, EIO);
  ExpectTargetUntouched();
}

// A write may write fewer bytes than it was given; what is left is written
// next, so the target is the same, whether it fits the buffer or not.
TEST_F(InjectedFailure, WritesThatWriteLessStillGiveTheWholeTarget) {
  for (size_t lines : {100, 20000}) {
    SCOPED_TRACE(lines);
    WriteImage(lines);
    ASSERT_EQ(test::RunInProcess(dir_.path, {"Options.txt", "VoldPack.hex", "whole.hex"}).status,
              0);
    memory_files::ShortenWritesTo(1000);
    test::RunResult result = test::RunInProcess(dir_.path, {});
    memory_files::ClearFailures();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(test::ReadBytes(dir_.Path("Vold_KRT.hex")) ==
                test::ReadBytes(dir_.Path("whole.hex")));
  }
}

// A Ctrl-Z right after the end-of-file record ends the file there: the
// record is the target's last line, with its line end.
TEST(RunDriver, AnEndRecordFollowedByCtrlZWithoutALineEndEndsTheTarget) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  std::string image = test::JoinLines(test::MakeImageLines(40, 20));
  image.resize(image.size() - 2);  // ":00000001FF" without its line end
  test::WriteBytes(dir.Path("VoldPack.hex"), image + "\x1A" + "after\r\n");
  EXPECT_EQ(test::RunInProcess(dir.path, {}).status, 0);
  std::string target = test::ReadBytes(dir.Path("Vold_KRT.hex"));
  EXPECT_EQ(target.substr(target.size() - 13), ":00000001FF\r\n");
  EXPECT_EQ(test::SplitCrLf(target).size(), 40u);
}

TEST(SplitCommandLine, SplitsAtBlanksAndControlBytesWithoutQuoting) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"vold_krt.exe", {}},
      {"vold_krt.exe /v", {"/v"}},
      {"vold_krt.exe  \t p.txt\x01s.hex   t.hex  ", {"p.txt", "s.hex", "t.hex"}},
      {"\"C:\\Program Files\\vold_krt.exe\" /v a.hex", {"/v", "a.hex"}},
      {"vold_krt.exe \"my file.txt\" \"\"", {"\"my", "file.txt\"", "\"\""}},
      {"C:\\tools\\vold_krt.exe\t/V", {"/V"}},
      {"", {}},
      // A program name whose quote never closes takes the whole line.
      {"\"C:\\vold_krt.exe /v", {}},
      {"\"", {}},
  };
  for (const auto& [line, arguments] : cases) {
    // A heap copy of exactly the line and its end byte, so that the
    // sanitizer build catches any read past the end.
    std::vector<char> exact(line, line + std::strlen(line) + 1);
    EXPECT_EQ(platform::SplitCommandLine(exact.data()), arguments) << line;
    // In UTF-16 the same: these lines are ASCII.
    std::vector<wchar_t> wide(exact.begin(), exact.end());
    std::vector<std::wstring> wide_arguments;
    for (const std::string& argument : arguments)
      wide_arguments.emplace_back(argument.begin(), argument.end());
    EXPECT_EQ(platform::SplitCommandLine(wide.data()), wide_arguments) << line;
  }
}

// Each argument keeps its units, an unpaired surrogate among them, for its
// own conversion.
TEST(SplitCommandLine, SplitsUtf16BeforeAnyUnitIsConverted) {
  const wchar_t line[] = L"vold_krt.exe Options.txt \xD800.hex \x0412\xDC00";
  EXPECT_EQ(platform::SplitCommandLine(line),
            (std::vector<std::wstring>{L"Options.txt", L"\xD800.hex", L"\x0412\xDC00"}));
}

}  // namespace
}  // namespace vold
