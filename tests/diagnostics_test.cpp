/*
 * Checks which stream a diagnostic goes to, how it is printed and what the sink records about it.
 * The tests that print create a CapturedOutput before they write anything, pass their text through
 * the functions under test, and then compare both captured streams with the fields of the sink. By
 * default, lines about a file position and plain messages go to standard error, while error lines
 * go to the console, which is standard output unless the sink names another stream. The two table
 * tests print nothing and compare the returned text alone.
 */
#include "run/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "run/text_files.h"

namespace vold {
namespace {

TEST(Diagnostics, WriteCompilerStyleLinesToStandardErrorAndCountWarningsAndErrors) {
  CapturedOutput captured;
  DiagnosticSink sink;
  sink.keep = true;
  // The last argument, 1, is kept in the fifth field of the Diagnostic but does not appear in the
  // printed line; where it is left out, 0 is kept.
  WarnAt(&sink, "p.txt", 3, "call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used", 1);
  ErrorAt(&sink, "dir/p.txt", 17, "a 17th parameter line");
  ErrorMessage(&sink, "No such file or directory");
  // Three diagnostics were written, but the plain message is not a finding, so one warning and one
  // error give 2.
  EXPECT_EQ(sink.findings, 2u);
  // An error at a line counts as a finding without setting this flag; WriteErrorLine is what sets
  // it.
  EXPECT_FALSE(sink.error_line_written);
  EXPECT_EQ(captured.errors,
            "p.txt:3: warning: call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is "
            "used\r\n"
            "dir/p.txt:17: error: a 17th parameter line\r\n"
            "vold_krt: No such file or directory\r\n");
  EXPECT_EQ(captured.output, "");
  const std::vector<Diagnostic> expected = {
      {DiagnosticKind::kAtLine, Severity::kWarning, "p.txt", 3, 1,
       "call \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used"},
      {DiagnosticKind::kAtLine, Severity::kError, "dir/p.txt", 17, 0, "a 17th parameter line"},
      {DiagnosticKind::kMessage, Severity::kError, "", 0, 0, "No such file or directory"},
  };
  EXPECT_EQ(sink.kept, expected);
}

TEST(Diagnostics, GoToTheConsoleWhenAskedTo) {
  CapturedOutput captured;
  DiagnosticSink sink;
  sink.to_console = true;
  WarnAt(&sink, "p.txt", 1, "w");
  ErrorMessage(&sink, "m");
  EXPECT_EQ(captured.output, "p.txt:1: warning: w\r\nvold_krt: m\r\n");
  EXPECT_EQ(captured.errors, "");
  EXPECT_TRUE(sink.kept.empty());  // kept only when asked to
}

TEST(Diagnostics, ErrorLinesGoToTheConsoleAndMarkTheRunAsFailed) {
  CapturedOutput captured;
  DiagnosticSink sink;
  sink.keep = true;
  WriteErrorLine(&sink, "No Input file \"", "p.txt", "\" found");
  // The pieces are joined without separators. The prefix "** ERROR: " belongs to the printed form,
  // so the kept text further down lacks it.
  EXPECT_EQ(captured.output, "** ERROR: No Input file \"p.txt\" found\r\n");
  EXPECT_EQ(captured.errors, "");
  EXPECT_TRUE(sink.error_line_written);
  EXPECT_EQ(sink.findings, 0u);
  ASSERT_EQ(sink.kept.size(), 1u);
  EXPECT_EQ(sink.kept[0].kind, DiagnosticKind::kErrorLine);
  EXPECT_EQ(sink.kept[0].text, "No Input file \"p.txt\" found");
}

TEST(Diagnostics, ARunWhoseStandardOutputCarriesAFileHasItsConsoleOnStandardError) {
  CapturedOutput captured;
  DiagnosticSink sink;
  // Redirecting the console moves error lines and progress lines together, which leaves standard
  // output free for the file's own bytes.
  sink.console = &StandardError();
  WriteErrorLine(&sink, "No .Hex file \"a.hex\" found");
  WriteLine(ConsoleOf(&sink), "Reading source hex file a.hex...");
  EXPECT_EQ(captured.output, "");
  EXPECT_EQ(captured.errors,
            "** ERROR: No .Hex file \"a.hex\" found\r\nReading source hex file a.hex...\r\n");
  EXPECT_EQ(&ConsoleOf(nullptr), &StandardOutput());
}

// A hint carries the severity kWarning, yet its line has no "warning:" word: for messages and
// hints the kind alone decides the form. The returned lines have no line end.
TEST(Diagnostics, EachKindHasItsPrintedForm) {
  struct Case {
    Diagnostic diagnostic;
    const char* line;
  } cases[] = {
      {{DiagnosticKind::kAtLine, Severity::kWarning, "a.txt", 2, 0, "w"}, "a.txt:2: warning: w"},
      {{DiagnosticKind::kAtLine, Severity::kError, "a.hex", 9, 0, "e"}, "a.hex:9: error: e"},
      {{DiagnosticKind::kMessage, Severity::kError, "", 0, 0, "m"}, "vold_krt: m"},
      {{DiagnosticKind::kHint, Severity::kWarning, "", 0, 0, "see --help"}, "vold_krt: see --help"},
      {{DiagnosticKind::kErrorLine, Severity::kError, "", 0, 0, "Wrong parameters"},
       "** ERROR: Wrong parameters"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosticLine(c.diagnostic), c.line);
}

TEST(Diagnostics, WithoutASinkArePrintedAsARunPrintsThem) {
  CapturedOutput captured;
  WarnAt(nullptr, "p.txt", 1, "w");
  WriteErrorLine(nullptr, "x");
  EXPECT_EQ(captured.errors, "p.txt:1: warning: w\r\n");
  EXPECT_EQ(captured.output, "** ERROR: x\r\n");
}

// Text handed over with a system error wins over the wording for its errno value, as the EACCES
// case shows.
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
