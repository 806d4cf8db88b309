#include "run/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "run/text_files.h"

namespace vold {
namespace {

TEST(Diagnostics, WriteCompilerStyleLinesToStandardErrorAndCountWarningsAndErrors) {
  CapturedOutput captured;
  ForgetDiagnostics();
  WriteWarningAt("p.txt", 3, "call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used");
  WriteErrorAt("dir/p.txt", 17, "a 17th parameter line");
  WriteToolMessage("No such file or directory");
  EXPECT_EQ(DiagnosticCount(), 2u);
  ForgetDiagnostics();
  EXPECT_EQ(DiagnosticCount(), 0u);
  EXPECT_EQ(captured.errors,
            "p.txt:3: warning: call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is "
            "used\r\n"
            "dir/p.txt:17: error: a 17th parameter line\r\n"
            "vold_krt: No such file or directory\r\n");
  EXPECT_EQ(captured.output, "");
}

TEST(Diagnostics, GoToTheConsoleWhenAskedTo) {
  CapturedOutput captured;
  SendDiagnosticsToConsole(true);
  WriteWarningAt("p.txt", 1, "w");
  WriteToolMessage("m");
  SendDiagnosticsToConsole(false);
  EXPECT_EQ(captured.output, "p.txt:1: warning: w\r\nvold_krt: m\r\n");
  EXPECT_EQ(captured.errors, "");
}

TEST(Diagnostics, AReasonIsThePlatformsTextTheToolsWordsOrTheSystemsWords) {
  struct Case {
    platform::Error error;
    const char* text;
  } cases[] = {
      {platform::SystemError("open", ENOENT), "No such file or directory"},
      {platform::SystemError("write", ENOSPC), "No space left on device"},
      {platform::OwnError("open", platform::OwnFault::kNotRegularFile), "not a regular file"},
      {platform::OwnError("lstat", platform::OwnFault::kDanglingLink),
       "a symbolic link that leads to no file"},
      {platform::SystemError("CreateFile", EACCES, "the file is in use"), "the file is in use"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ReasonText(c.error), c.text) << c.error.call;
}

}  // namespace
}  // namespace vold
