/*
 * Runs --check on parameter files and compares what it prints: a line for each parameter line
 * read, its warnings, any error, and a summary of the resulting values. A check reports on
 * standard output and ends with status 1 as soon as there is a warning, while a normal run sends
 * warnings to standard error. Most of this goes through RunInProcess in a temporary directory. The
 * last test calls CheckParameters directly, because it has to look at the diagnostics pointer in
 * the RunState after a failed read.
 */
#include "params/parameter_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "platform_memory.h"
#include "run/diagnostics.h"
#include "test_support.h"

namespace vold {
namespace {

TEST(Check, ShowsWhatEachLineOfTheExampleSetsAndSucceeds) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::ReadExample("Options.txt"));
  test::RunResult result = test::RunInProcess(dir.path, {"--check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  std::vector<std::string> lines = test::SplitCrLf(result.output);
  // One line for the file being read, 16 for the parameters and 7 for the summary. Parameter n
  // therefore stands at lines[n], and the summary begins at lines[17]. ASSERT stops the test here
  // if lines are missing, before the indexes below run past the end.
  ASSERT_EQ(lines.size(), 1u + 16 + 7) << result.output;
  EXPECT_EQ(lines[0], "Reading configuration file Options.txt...");
  EXPECT_EQ(lines[1], "Options.txt:5: parameter 1, SourceCall: \"N0CALL\" gives \"N0CALL\"");
  EXPECT_EQ(lines[2], "Options.txt:6: parameter 2, SourceSsid: \"9\" gives 9");
  EXPECT_EQ(lines[5], "Options.txt:11: parameter 5, Flags: \"1\" adds 1");
  EXPECT_EQ(lines[11], "Options.txt:18: parameter 11, SuspendTime: \"30\" gives 30");
  EXPECT_EQ(lines[12], "Options.txt:20: parameter 12, MessageToCall: \"HOME\" gives \"HOME\"");
  // A flag digit is shown with what it adds to the sum: "1" at parameter 15 adds 64, where at
  // parameter 5 it adds 1.
  EXPECT_EQ(lines[15], "Options.txt:24: parameter 15, Flags2: \"1\" adds 64");
  EXPECT_EQ(lines[17], "SuspendTime=     30");
  // The label and its blanks take 17 characters and BEACON 6. The cut at 23 leaves out whatever
  // fills up the rest of the name's field.
  EXPECT_EQ(lines[23].substr(0, 23), "ObjectName=      BEACON");
  // Nothing but the parameter file is touched.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Options.txt"});
}

TEST(Check, PutsEveryWarningAndErrorOnStandardOutputAndFails) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("p.txt"),
                   "comment\r\n >x\r\n>n0callxy\r\n>7A\r\n>  apzkrt\r\n>0\r\n"
                   ">1\r\n>2\r\n>4\r\n>0\r\n>0\r\n>0\r\n>300\r\n");
  test::RunResult result = test::RunInProcess(dir.path, {"--check", "p.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "");
  // Each warning follows the line of the parameter it is about. The summary is printed despite the
  // error, with the values read so far: Flags is 1 + 2 + 4 = 7, and Flags2 is 0 because its lines
  // never came. The two texts are still zero bytes, which are added as std::string because a plain
  // literal would end at the first of them.
  EXPECT_EQ(result.output,
            "Reading configuration file p.txt...\r\n"
            "p.txt:2: warning: this is not a parameter line, because \">\" is not its first "
            "character; the line is skipped\r\n"
            "p.txt:3: parameter 1, SourceCall: \"n0callxy\" gives \"N0CALL\"\r\n"
            "p.txt:3: warning: SourceCall \"n0callxy\" is longer than 6 characters; \"N0CALL\" "
            "is used\r\n"
            "p.txt:4: parameter 2, SourceSsid: \"7A\" gives 0\r\n"
            "p.txt:4: warning: SourceSsid \"7A\" holds characters other than digits, and only "
            "the digits at its end count; 0 is used\r\n"
            "p.txt:5: parameter 3, DestinationCall: \"  apzkrt\" gives \"APZKRT\"\r\n"
            "p.txt:6: parameter 4, DestinationSsid: \"0\" gives 0\r\n"
            "p.txt:7: parameter 5, Flags: \"1\" adds 1\r\n"
            "p.txt:8: parameter 6, Flags: \"2\" adds 2\r\n"
            "p.txt:9: parameter 7, Flags: \"4\" adds 4\r\n"
            "p.txt:10: parameter 8, Flags: \"0\" adds 0\r\n"
            "p.txt:11: parameter 9, Flags: \"0\" adds 0\r\n"
            "p.txt:12: parameter 10, Flags: \"0\" adds 0\r\n"
            "p.txt:13: parameter 11, SuspendTime: \"300\" gives 44\r\n"
            "p.txt:13: warning: SuspendTime \"300\" is more than 255 and wraps around at 256, "
            "since the device holds 0 to 255; 44 "
            "is used\r\n"
            "** ERROR: Wrong parameters\r\n"
            "p.txt:13: error: the file holds 11 parameter lines, from line 3 to line 13, and 16 "
            "are needed\r\n"
            "SuspendTime=     44\r\n"
            "Flags=           7\r\n"
            "Flags2=          0\r\n"
            "SourceCall=      N0CALL-0\r\n"
            "DestinationCall= APZKRT-0\r\n"
            "MessageToCall=   " +
                std::string(10, '\0') +
                "\r\n"
                "ObjectName=      " +
                std::string(10, '\0') + "\r\n");
}

TEST(Check, FailsOnAFileWithWarningsOnlyOrAMissingFile) {
  test::TempDir dir;
  std::string file = test::SampleParameterFile();
  // replace() changes the sample in place, and all 16 lines remain, so the warning alone must
  // account for the status of 1.
  test::WriteBytes(dir.Path("p.txt"), file.replace(file.find(">30"), 3, ">30 s"));
  test::RunResult result = test::RunInProcess(dir.path, {"--check", "p.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("p.txt:12: warning: SuspendTime \"30 s\""), std::string::npos);
  result = test::RunInProcess(dir.path, {"--check", "missing.txt"});
  EXPECT_EQ(result.status, 1);
  // The system's reason, which has the program's name in front, also goes to standard output
  // during a check.
  EXPECT_EQ(result.output,
            "** ERROR: No Input file \"missing.txt\" found\r\n"
            "vold_krt: missing.txt: No such file or directory\r\n");
  EXPECT_EQ(result.errors, "");
  // A normal run after it sends its warnings to standard error again.
  result = test::RunInProcess(dir.path, {"p.txt", "missing.hex"});
  // Both runs share one process, so a check that left its redirection in place would show up here
  // as a warning on standard output.
  EXPECT_EQ(result.output.find("warning"), std::string::npos);
  EXPECT_NE(result.errors.find("p.txt:12: warning: "), std::string::npos);
}

// A quote or a backslash in a value is shown escaped, so that the quoted
// value reads back unambiguously, in --check and in the warnings alike.
TEST(Check, EscapesQuotesAndBackslashesInTheValuesItShows) {
  test::TempDir dir;
  std::vector<std::string> values = test::SampleParameterValues();
  values[13] = "A\"B\\C";
  test::WriteBytes(dir.Path("p.txt"), "comment\r\n" + test::ParameterLines(values));
  const std::string shown = "\"A\\\"B\\\\C\"";  // "A\"B\\C"
  // Begins at the colon, so that the same text can be looked for with "p.txt" in front after a
  // check and without a file name after a plain read.
  const std::string warning =
      ":15: warning: Flags2 value " + shown + " does not begin with a digit; 0 is used\r\n";
  test::RunResult check = test::RunInProcess(dir.path, {"--check", "p.txt"});
  EXPECT_NE(check.output.find("p.txt:15: parameter 14, Flags2: " + shown + " adds 0\r\n"),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("p.txt" + warning), std::string::npos);
  test::ReadOutcome read = test::ReadParameterBytes("comment\r\n" + test::ParameterLines(values));
  EXPECT_NE(read.errors.find(warning), std::string::npos) << read.errors;
}

}  // namespace
}  // namespace vold

namespace vold {
namespace {

// What an AX.25 address cannot carry is a warning like any other.
TEST(Check, CountsTheRadioNetworkWarningsLikeTheOthers) {
  test::TempDir dir;
  // Each row replaces a whole line, CR LF included, so that ">9" cannot match the start of a
  // longer value. An SSID of 20 would fit in a byte but not in the 0 to 15 of an AX.25 address.
  for (const auto& [from, to, warning] : {
           std::tuple{">9\r\n", ">20\r\n", "p.txt:3: warning: SourceSsid \"20\" is more than 15"},
           std::tuple{">n0call\r\n", ">n0call-9\r\n", "p.txt:2: warning: SourceCall \"n0call-9\""},
       }) {
    std::string file = test::SampleParameterFile();
    test::WriteBytes(dir.Path("p.txt"), file.replace(file.find(from), std::strlen(from), to));
    test::RunResult result = test::RunInProcess(dir.path, {"--check", "p.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(warning), std::string::npos) << result.output;
  }
}

// A check that a runtime failure ends gives the run's sink back as it was,
// and leaves no pointer to a sink of its own behind.
TEST(Check, GivesTheSinkBackWhenARuntimeFailureEndsIt) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("p.txt"), test::SampleParameterFile());
  // The file exists and its reads fail with EIO, so the check ends by an exception and not with
  // the message for a missing file.
  memory_files::FailReadsOf(dir.Path("p.txt"), EIO);
  test::CapturedOutput captured;
  RunState without_sink;
  without_sink.ParameterFileName = dir.Path("p.txt");
  EXPECT_THROW(CheckParameters(without_sink), RuntimeFailure);
  // A run that came without a sink must have none again. A pointer left to one that lived inside
  // the check would dangle once the exception has left it.
  EXPECT_EQ(without_sink.Diagnostics, nullptr);
  DiagnosticSink sink;
  RunState with_sink;
  with_sink.ParameterFileName = dir.Path("p.txt");
  with_sink.Diagnostics = &sink;
  EXPECT_THROW(CheckParameters(with_sink), RuntimeFailure);
  // The caller's own sink must be back, not merely some sink, and its to_console must be off again
  // as well.
  EXPECT_EQ(with_sink.Diagnostics, &sink);
  EXPECT_FALSE(sink.to_console);
  // Failures set up for memory files outlast a test, so they are cleared for those that follow.
  // The checks above are EXPECT and not ASSERT, which would return before this line.
  memory_files::ClearFailures();
}

}  // namespace
}  // namespace vold
