#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "run/platform.h"
#include "test_support.h"

namespace vold {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  std::string parameter_file, source, target;
  bool show;
};

TEST(ParseCommandLine, FillsNamesAndFlagFromDefaultsAndArguments) {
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
  };
  for (const CommandLineCase& c : cases) {
    RunState state;
    ParseCommandLine(state, c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(state.ParameterFileName, c.parameter_file);
    EXPECT_EQ(state.SourceImageName, c.source);
    EXPECT_EQ(state.TargetImageName, c.target);
    EXPECT_EQ(state.ShowParameters, c.show);
  }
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
  }
}

}  // namespace
}  // namespace vold
