// Runs the built tool on files made here and checks its output, its exit
// status and every file it leaves behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "image/hex_text.h"
#include "image/patch_layout.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// Fixture that runs the real tool in a directory of its own. A test calls WriteSource, then Run,
// then Target and ExpectPatchedCopy, or ExpectRefused when the image must be turned down.
// WriteSource keeps the lines in source_, and ExpectPatchedCopy compares against them, so a test
// that writes its image by other means must set source_ itself. Line numbers passed to the helpers
// count from 1, while the vectors count from 0.
class EndToEnd : public testing::Test {
 protected:
  // Puts a valid parameter file under the default name, so that a test needs to supply just the
  // image. Tests about other parameters overwrite this file.
  void SetUp() override { test::WriteBytes(dir_.Path("Options.txt"), test::SampleParameterFile()); }

  void WriteSource(const std::vector<std::string>& lines, const std::string& end = "\r\n",
                   const std::string& name = "VoldPack.hex") {
    // Kept without line ends, so the comparison with the target does not depend on the line ends
    // chosen for the source.
    source_ = lines;
    test::WriteBytes(dir_.Path(name), test::JoinLines(lines, end));
  }
  RunResult Run(const std::vector<std::string>& arguments = {}) {
    return test::RunBinary(dir_.path, arguments);
  }
  // Reads a target back as lines. It checks the final CR LF and has srec_info judge the file as an
  // outside reader. These are EXPECT checks because ASSERT works only in functions that return
  // void.
  std::vector<std::string> Target(const std::string& name = "Vold_KRT.hex") {
    std::string text = test::ReadBytes(dir_.Path(name));
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    EXPECT_TRUE(test::AcceptedBySrecInfo(dir_.Path(name))) << "srec_info refused " << name;
    return test::SplitCrLf(text);
  }
  // The target holds the source's lines, with line 2 and the six lines from
  // `anchor` on patched: valid records of the same length and address.
  void ExpectPatchedCopy(const std::vector<std::string>& target, size_t anchor) {
    // Stops before the loop if the lengths differ, since the loop uses the same index in both
    // vectors.
    ASSERT_EQ(target.size(), source_.size());
    // With anchor 20 the set becomes 2, 20, 21, 22, 23, 24 and 25. All other lines must match the
    // source exactly.
    std::set<size_t> patched = {2};
    for (size_t n = anchor; n < anchor + 6; ++n) patched.insert(n);
    for (size_t n = 1; n <= target.size(); ++n) {
      const std::string& line = target[n - 1];
      if (!patched.count(n)) {
        EXPECT_EQ(line, source_[n - 1]) << "line " << n;
        continue;
      }
      EXPECT_TRUE(IsValidDataRecord(line)) << "line " << n << ": " << line;
      EXPECT_EQ(line.size(), source_[n - 1].size()) << "line " << n;
      // The first 9 characters are the colon, two digits of byte count, four of address and two of
      // record type. Patching may change data and checksum but none of these.
      EXPECT_EQ(line.substr(0, 9), source_[n - 1].substr(0, 9)) << "line " << n;
    }
  }
  // Compares the complete directory listing, so a temporary file left behind fails the test just
  // as a missing file does.
  void ExpectOnly(const std::set<std::string>& names) {
    std::vector<std::string> present = dir_.Names();
    EXPECT_EQ(std::set<std::string>(present.begin(), present.end()), names);
  }
  // The run refused the source with `error` and left the target, which
  // held "precious", as it was.
  void ExpectRefused(const RunResult& result, const std::string& error) {
    EXPECT_EQ(result.output,
              "Reading configuration file Options.txt...\r\n"
              "Reading source hex file VoldPack.hex...\r\n" +
                  error +
                  "\r\n"
                  "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n"
                  "Vold_KRT v2.2 end.\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::ReadBytes(dir_.Path("Vold_KRT.hex")), "precious\r\n");
    std::vector<std::string> present = dir_.Names();
    EXPECT_EQ(std::set<std::string>(present.begin(), present.end()),
              std::set<std::string>({"Options.txt", "VoldPack.hex", "Vold_KRT.hex"}));
  }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  test::TempDir dir_;
  std::vector<std::string> source_;
};

const std::set<std::string> kInputs = {"Options.txt", "VoldPack.hex"};
const std::set<std::string> kInputsAndTarget = {"Options.txt", "VoldPack.hex", "Vold_KRT.hex"};

TEST_F(EndToEnd, EmptyDirectoryGivesTheParameterErrorAndStatusOne) {
  // SetUp has already put Options.txt into dir_, so this test needs a second directory that holds
  // nothing.
  test::TempDir empty;
  RunResult result = test::RunBinary(empty.path, {});
  EXPECT_EQ(result.output,
            "** ERROR: No Input file \"Options.txt\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(empty.Names().empty());
}

#ifndef _WIN32
TEST_F(EndToEnd, FullStandardOutputEndsTheRunWithStatus101) {
  WriteSource(test::MakeImageLines(40, 20));
  // Writes to /dev/full fail as if the disk were full. The run ends with the runtime error's
  // number as its status, and no target appears.
  EXPECT_EQ(test::RunBinary(dir_.path, {}, "/dev/full").status, 101);
  ExpectOnly(kInputs);
  // --extract writes the parameter file to standard output, and its own
  // lines to standard error, where the runtime error goes too.
  ASSERT_EQ(test::RunBinary(dir_.path, {"Options.txt", "VoldPack.hex", "t.hex"}).status, 0);
  RunResult extract = test::RunBinary(dir_.path, {"--extract", "t.hex"}, "/dev/full");
  EXPECT_EQ(extract.status, 101);
  EXPECT_EQ(extract.errors, "Reading source hex file t.hex...\r\nRuntime error 101 at Write.\r\n");
}

// Where standard output cannot take the "Runtime error" line, closed or
// full, it goes to standard error as well, so that the user learns why the
// run ended.
TEST_F(EndToEnd, ARuntimeErrorLineThatStandardOutputCannotTakeGoesToStandardError) {
  WriteSource(test::MakeImageLines(40, 20));
  const std::string errors = dir_.Path("errors");
  // The shell closes standard output with ">&-" before the tool starts, so the first write fails
  // with EBADF. That is 9 on Linux, which is printed as 009 and is also the exit status.
  const std::string closed =
      "cd " + dir_.path + " && " + test::ToolShellCommand() + " >&- 2> errors";
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
  EXPECT_EQ(WEXITSTATUS(std::system(closed.c_str())), EBADF);
  EXPECT_EQ(test::ReadBytes(errors), "Runtime error 009 at Write.\r\n");
  // The shell created this file inside dir_, so it has to go before ExpectOnly compares the
  // listing.
  std::filesystem::remove(errors);
  RunResult full = test::RunBinary(dir_.path, {}, "/dev/full");
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.errors, "Runtime error 101 at Write.\r\n");
  ExpectOnly(kInputs);
}

// A source that opens as a regular file and then fails to read.
TEST_F(EndToEnd, AReadFailureAfterOpeningIsARuntimeError) {
  WriteSource(test::MakeImageLines(40, 20));
  // Opening /proc/self/mem works, but reading at offset 0 hits an unmapped page and fails with
  // EIO, which is 5. The run stops there, without the usual "** ERROR" lines or the closing line.
  RunResult result = Run({"Options.txt", "/proc/self/mem"});
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file /proc/self/mem...\r\n"
            "Runtime error 005 at ReadLine.\r\n");
  EXPECT_EQ(result.status, 5);
  ExpectOnly(kInputs);
}

// With standard input closed, the first file the tool opens gets
// descriptor 0, which is a file like any other.
TEST_F(EndToEnd, RunsWithStandardInputClosed) {
  WriteSource(test::MakeImageLines(40, 20));
  // The shell prefix closes descriptor 0 before the tool starts. POSIX open returns the lowest
  // free number, hence 0 for the first file; a check that took 0 for a failure would break this
  // run.
  RunResult result = test::RunBinary(dir_.path, {}, "", "exec <&-;");
  EXPECT_EQ(result.status, 0) << result.output;
  ExpectPatchedCopy(Target(), 20);
}
#endif

TEST_F(EndToEnd, WritesTheParametersIntoTheirCells) {
  WriteSource(test::MakeImageLines(40, 20));
  RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "Reading source hex file VoldPack.hex...\r\n"
            "Successful: new parameters stored in Vold_KRT.hex\r\n"
            "Vold_KRT v2.2 end.\r\n");
  std::vector<std::string> target = Target();
  // The helper's ASSERT returns from the helper only: the cells below are
  // read only from a target of the right length.
  ASSERT_NO_FATAL_FAILURE(ExpectPatchedCopy(target, 20));
  // The first byte of every two-byte group, from the anchor's data byte 0.
  std::string cells;
  for (size_t n = 20; n < 26; ++n)
    for (size_t d = 0; d < 16; d += 2) cells += target[n - 1].substr(9 + 2 * d, 2);
  // Counts in cells, two hex digits each: cell(6, 7) takes 14 characters from position 12, which
  // is data byte 12 of the anchor line onwards.
  auto cell = [&](size_t first, size_t count) { return cells.substr(2 * first, 2 * count); };
  EXPECT_EQ(cell(0, 2), "1E07");                    // SuspendTime 30, Flags 1 + 2 + 4
  EXPECT_EQ(cell(6, 7), "4E3043414C4C09");          // N0CALL, SSID 9
  EXPECT_EQ(cell(17, 7), "41505A4B525400");         // APZKRT, SSID 0
  EXPECT_EQ(cell(24, 10), "484F4D45000000000000");  // HOME
  EXPECT_EQ(cell(34, 10), "424541434F4E00000000");  // BEACON
  EXPECT_EQ(target[1].substr(17, 2), "43");         // Flags2 3 + 64
  EXPECT_EQ(cell(2, 4), source_[19].substr(17, 2) + source_[19].substr(21, 2) +
                            source_[19].substr(25, 2) + source_[19].substr(29, 2));
}

TEST_F(EndToEnd, WarningsGoToStandardErrorAndChangeNothingElse) {
  WriteSource(test::MakeImageLines(40, 20));
  // An empty argument keeps the default, and "/v" adds the listing; warnings must leave standard
  // output unchanged in both modes.
  for (const char* listing : {"", "/v"}) {
    // Written again on each pass, because the pass before left the faulty version in place.
    test::WriteBytes(dir_.Path("Options.txt"), test::SampleParameterFile());
    RunResult clean = Run({listing});
    EXPECT_EQ(clean.errors, "");
    std::string clean_image = test::ReadBytes(dir_.Path("Vold_KRT.hex"));
    // The same values, each reached through a rule that warns.
    test::WriteBytes(dir_.Path("Options.txt"),
                     " >not a parameter line\r\n"
                     ">n0callxy\r\n>A9\r\n>apzkrt\r\n>0\r\n"
                     ">01x\r\n>2\r\n>4\r\n>0\r\n>0\r\n>0\r\n"
                     ">286\r\n>home\r\n>beacon\r\n>3x\r\n>1\r\n>0\r\n");
    RunResult faulty = Run({listing});
    EXPECT_EQ(faulty.output, clean.output);
    EXPECT_EQ(faulty.status, 0);
    EXPECT_EQ(test::ReadBytes(dir_.Path("Vold_KRT.hex")), clean_image);
    std::vector<std::string> warnings = test::SplitCrLf(faulty.errors);
    ASSERT_EQ(warnings.size(), 6u) << faulty.errors;
    const char* lines[] = {"1", "2", "3", "6", "12", "15"};
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(warnings[i].find("Options.txt:" + std::string(lines[i]) + ": warning: "), 0u)
          << warnings[i];
  }
}

#ifndef _WIN32
// A terminal here shows UTF-8: a warning shows a character beyond ASCII as
// the user wrote it.
TEST_F(EndToEnd, ShowsCharactersBeyondAsciiInWarningsAsWritten) {
  std::vector<std::string> values = test::SampleParameterValues();
  values[11] = "Caf\xC3\xA9";
  test::WriteBytes(dir_.Path("Options.txt"), test::ParameterLines(values));
  RunResult check = Run({"--check"});
  EXPECT_NE(check.output.find("Options.txt:12: warning: MessageToCall \"Caf\xC3\xA9\" holds "
                              "characters that are not ASCII, stored as it is: 5 bytes in UTF-8; "
                              "\"CAF\xC3\xA9\" is used\r\n"),
            std::string::npos)
      << check.output;
  // With --check a warning alone makes the status 1, whereas a normal run with warnings still ends
  // with 0.
  EXPECT_EQ(check.status, 1);
}
#endif

TEST_F(EndToEnd, CopiesLargeImagesWithLfEndsAndTheAnchorFarIn) {
  // The source has bare LF ends, while Target() expects CR LF, so the tool converts the line ends
  // as it copies.
  WriteSource(test::MakeImageLines(300, 200), "\n");
  EXPECT_EQ(Run().status, 0);
  ExpectPatchedCopy(Target(), 200);
}

TEST_F(EndToEnd, OnlyTheFirstAnchorStartsTheWindow) {
  std::vector<std::string> image = test::MakeImageLines(120, 50);
  image[99] = image[49];  // a second anchor after the window is copied
  WriteSource(image);
  EXPECT_EQ(Run().status, 0);
  ExpectPatchedCopy(Target(), 50);
  image[99] = image[98];
  image[52] = image[49];  // inside the window it is a record at the wrong address
  WriteSource(image);
  RunResult result = Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("** ERROR: Bad record at line 53 of Hex file \"VoldPack.hex\""),
            std::string::npos);
}

TEST_F(EndToEnd, PatchesLowerCaseImagesWithRightChecksums) {
  std::vector<std::string> image = test::MakeImageLines(60, 30);
  for (std::string& line : image)
    for (char& c : line) c = static_cast<char>(std::tolower(c));
  WriteSource(image);
  EXPECT_EQ(Run().status, 0);
  std::vector<std::string> target = Target();
  ASSERT_NO_FATAL_FAILURE(ExpectPatchedCopy(target, 30));
  EXPECT_EQ(target[30].substr(11, 2), image[30].substr(11, 2));  // untouched digits keep their case
}

TEST_F(EndToEnd, KeepsLongLinesAfterTheEndRecordWhole) {
  std::vector<std::string> image = test::MakeImageLines(40, 20);
  image.push_back(std::string(400, 'A'));
  // 3 << 20 is 3,145,728 characters. Since the comparison covers line count and content, a line
  // cut short or split at a buffer limit would fail.
  image.push_back(std::string(3 << 20, 'B'));
  WriteSource(image);
  EXPECT_EQ(Run().status, 0);
  std::vector<std::string> target = test::SplitCrLf(test::ReadBytes(dir_.Path("Vold_KRT.hex")));
  ExpectPatchedCopy(target, 20);
}

TEST_F(EndToEnd, StopsAtCtrlZ) {
  std::vector<std::string> image = test::MakeImageLines(40, 20);
  // Ctrl-Z (0x1A) ends the text, so what follows must not reach the target. The file is written
  // directly because WriteSource would put no bytes after the last line end.
  test::WriteBytes(dir_.Path("VoldPack.hex"), test::JoinLines(image) + "\x1A" + "garbage\r\n");
  source_ = image;
  EXPECT_EQ(Run().status, 0);
  ExpectPatchedCopy(Target(), 20);
}

TEST_F(EndToEnd, ListsTheParametersBetweenTheProgressLines) {
  WriteSource(test::MakeImageLines(40, 20));
  RunResult result = Run({"/v"});
  // Names are listed at their full width of 10 bytes with the zero bytes included: 4 letters and 6
  // zeros, or 6 letters and 4 zeros. They are built separately because a zero byte in a literal
  // would end the C string.
  std::string zeros4(4, '\0'), zeros6(6, '\0');
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "SuspendTime=     30\r\n"
            "Flags=           7\r\n"
            "Flags2=          67\r\n"
            "SourceCall=      N0CALL-9\r\n"
            "DestinationCall= APZKRT-0\r\n"
            "MessageToCall=   HOME" +
                zeros6 +
                "\r\n"
                "ObjectName=      BEACON" +
                zeros4 +
                "\r\n"
                "Reading source hex file VoldPack.hex...\r\n"
                "Successful: new parameters stored in Vold_KRT.hex\r\n"
                "Vold_KRT v2.2 end.\r\n");
}

TEST_F(EndToEnd, MissingParameterFileReadsNoImage) {
  WriteSource(test::MakeImageLines(40, 20));
  // With the parameter file the same command writes a target.
  ASSERT_EQ(Run({"/v", "VoldPack.hex"}).status, 0);
  std::filesystem::remove(dir_.Path("Options.txt"));
  // The run above created this target. Without removing it, the final listing could not show that
  // the failed run wrote none.
  std::filesystem::remove(dir_.Path("Vold_KRT.hex"));
  // "/v" stands in the place of the parameter file, so the next name is the source image and the
  // parameters come from the default file.
  RunResult result = Run({"/v", "VoldPack.hex"});
  EXPECT_EQ(result.output,
            "** ERROR: No Input file \"Options.txt\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.errors,
            "vold_krt: Options.txt: No such file or directory\r\n"
            "vold_krt: Options.txt is the default parameter file; run vold_krt in the folder "
            "that holds it, or name the files: vold_krt PARAMETER_FILE SOURCE_IMAGE "
            "TARGET_IMAGE (see vold_krt --help)\r\n");
  EXPECT_EQ(result.status, 1);
  ExpectOnly({"VoldPack.hex"});
}

TEST_F(EndToEnd, RefusesUnfitImagesAndLeavesTheTargetAlone) {
  std::vector<std::string> good = test::MakeImageLines(40, 20);
  auto changed = [&](size_t line, const std::string& text) {
    std::vector<std::string> image = good;
    image[line - 1] = text;
    return image;
  };
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {test::MakeImageLines(40, 100),
       "** ERROR: No parameter record found in Hex file \"VoldPack.hex\""},
      {changed(1, good[19]), "** ERROR: Bad record at line 1 of Hex file \"VoldPack.hex\""},
      {changed(2, ":00000001FF"), "** ERROR: Bad record at line 2 of Hex file \"VoldPack.hex\""},
      {changed(23, ":00000001FF"), "** ERROR: Bad record at line 23 of Hex file \"VoldPack.hex\""},
      {std::vector<std::string>(good.begin(), good.begin() + 22),
       "** ERROR: Bad record at line 23 of Hex file \"VoldPack.hex\""},
  };
  // Written once for all cases. ExpectRefused confirms after each run that the contents are still
  // there for the next.
  test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  for (const auto& [image, error] : cases) {
    WriteSource(image);
    ExpectRefused(Run(), error);
  }
}

// Every line before the end-of-file record is checked as a record; the
// lowest line that fails any rule is the one reported.
TEST_F(EndToEnd, RefusesImagesWithAnyBadRecordAtTheLowestBadLine) {
  const std::vector<std::string> good = test::MakeImageLines(40, 20);  // end record: line 40
  auto with = [&](std::vector<std::pair<size_t, std::string>> changes) {
    std::vector<std::string> image = good;
    for (const auto& [line, text] : changes) image[line - 1] = text;
    return image;
  };
  auto first = [&](size_t count) {
    return std::vector<std::string>(good.begin(), good.begin() + static_cast<long>(count));
  };
  // Overwrites characters from a position counted from 1, keeping the line's length. Position 8 is
  // the record type, and position 42 is the first checksum digit of a 16-byte record: 9 characters
  // of header and 32 of data come before it.
  auto replaced = [](std::string line, size_t position, const std::string& text) {
    return line.replace(position - 1, text.size(), text);
  };
  const std::string end_record = ":00000001FF";
  // Data byte 0 of line 22 is 0x10 written "0G", which still gives the right sum.
  std::string g_digit =
      test::DataRecord(0x4220, {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  // Position 10 is the first digit of data byte 0. Reading G as the digit after F gives 0 * 16 +
  // 16 = 0x10, so the checksum still agrees and only a check of the digits themselves can refuse
  // the line.
  g_digit = replaced(g_digit, 10, "0G");
  std::vector<std::string> cut_off = first(30);
  cut_off.back() = cut_off.back().substr(0, 20);
  std::vector<std::string> late_anchor = with({{10, end_record}});
  std::vector<std::string> no_anchor = test::MakeImageLines(40, 100);
  no_anchor[9] = replaced(no_anchor[9], 42, "00");
  const struct {
    std::vector<std::string> image;
    size_t bad_line;  // 0: no parameter record
  } cases[] = {
      {with({{10, replaced(good[9], 42, good[9][41] == '0' ? "11" : "00")}}), 10},  // checksum
      {first(39), 40},  // no end-of-file record: the number of lines + 1
      {cut_off, 30},    // a download cut off inside line 30
      {with({{5, replaced(good[4], 8, "06")}}), 5},  // record type 06
      {with({{7, ":0F" + good[6].substr(3)}}), 7},   // byte count
      {with({{8, good[7] + " "}}), 8},               // a blank after the record
      {with({{9, good[8].substr(1)}}), 9},           // no colon
      {with({{3, ":0000000"}}), 3},                  // too few digits
      {with({{22, g_digit}}), 22},                   // not a hex digit
      {with({{23, test::DataRecord(0x4240, test::SampleData(0))}}), 23},  // window address
      {with({{25, test::DataRecord(0x4200, test::SampleData(0))}}), 25},  // window address
      {with({{3, good[2] + "0"}, {30, ":xyz"}}), 3},                      // the lowest line counts
      {with({{30, ":xyz"}, {22, end_record}}), 22},  // end record in the window
      {late_anchor, 20},                             // the anchor after the end-of-file record
      {with({{2, test::DataRecord(0x0100, {1, 2, 3, 4})}}), 2},  // line 2 too short
      {no_anchor, 0},  // no anchor, whatever else is wrong
  };
  test::WriteBytes(dir_.Path("Vold_KRT.hex"), "precious\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE("bad line " + std::to_string(c.bad_line));
    WriteSource(c.image);
    RunResult result = Run();
    std::string error = c.bad_line == 0
                            ? "** ERROR: No parameter record found in Hex file \"VoldPack.hex\""
                            : "** ERROR: Bad record at line " + std::to_string(c.bad_line) +
                                  " of Hex file \"VoldPack.hex\"";
    ExpectRefused(result, error);
    if (c.bad_line != 0) {
      // The detailed finding on standard error must come first and name the same line as the error
      // line on standard output.
      EXPECT_EQ(result.errors.find("VoldPack.hex:" + std::to_string(c.bad_line) + ": error: "), 0u)
          << result.errors;
    }
  }
}

TEST_F(EndToEnd, AcceptsEmptyLinesAndAnythingAfterTheEndRecord) {
  std::vector<std::string> image = test::MakeImageLines(40, 20);
  image.insert(image.begin() + 5, "");
  image.push_back("not a record, after the end");
  // Begins like a record at the anchor's address but is malformed. After the end record it is
  // copied as plain text.
  image.push_back(":10420000 not checked either");
  WriteSource(image);
  RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  ExpectPatchedCopy(Target(), 21);
}

TEST_F(EndToEnd, MissingSourceWritesNothing) {
  // No source was written in this test. A source that cannot be found gets no "Reading source"
  // line, and the failed target is reported as a second error.
  RunResult result = Run({"Options.txt", "nothing.hex"});
  EXPECT_EQ(result.output,
            "Reading configuration file Options.txt...\r\n"
            "** ERROR: No .Hex file \"nothing.hex\" found\r\n"
            "** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  ExpectOnly({"Options.txt"});
}

TEST_F(EndToEnd, UnwritableTargetPlacesGiveTheWriteError) {
  WriteSource(test::MakeImageLines(40, 20));
  std::filesystem::create_directory(dir_.Path("adir"));
  // One target lies in a directory that does not exist, the other is itself a directory. Neither
  // attempt may leave a partial file.
  for (const char* target : {"no/such/dir/t.hex", "adir"}) {
    RunResult result = Run({"Options.txt", "VoldPack.hex", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("** ERROR: Not able to write Hex file \"" + std::string(target) +
                                 "\"\r\nVold_KRT v2.2 end.\r\n"),
              std::string::npos);
  }
  ExpectOnly({"Options.txt", "VoldPack.hex", "adir"});
}

TEST_F(EndToEnd, SourceAndTargetMayBeTheSameFile) {
  WriteSource(test::MakeImageLines(40, 20));
  RunResult result = Run({"Options.txt", "VoldPack.hex", "VoldPack.hex"});
  EXPECT_EQ(result.status, 0);
  // The file on disk has been replaced, so the comparison relies on the original lines held in
  // source_. Replacing the source before it was read to the end would lose lines here.
  ExpectPatchedCopy(Target("VoldPack.hex"), 20);
  ExpectOnly(kInputs);
}

#ifndef _WIN32
TEST_F(EndToEnd, ExistingTargetKeepsItsPermissionsAndNewOnesFollowTheUmask) {
  WriteSource(test::MakeImageLines(40, 20));
  test::WriteBytes(dir_.Path("Vold_KRT.hex"), "old\r\n");
  // 0640 differs from what a common umask of 022 gives a new file, 0644, so the check can tell
  // kept permissions from fresh ones.
  chmod(dir_.Path("Vold_KRT.hex").c_str(), 0640);
  EXPECT_EQ(Run().status, 0);
  struct stat info;
  ASSERT_EQ(stat(dir_.Path("Vold_KRT.hex").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // umask has no call that merely reads the value, so it is set to 0 and put back at once. It must
  // be restored before the next run, because the tool inherits it.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Run({"Options.txt", "VoldPack.hex", "new.hex"}).status, 0);
  ASSERT_EQ(stat(dir_.Path("new.hex").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}
#endif

TEST_F(EndToEnd, HelpAndVersionTouchNoFile) {
  for (const char* option : {"--help", "-h"}) {
    RunResult result = Run({option, "x.hex", "y.hex"});
    EXPECT_EQ(result.status, 0);
    // Equal positions mean that the first "Usage:" in the text begins this exact line.
    EXPECT_EQ(result.output.find(
                  "Usage: vold_krt [/v | PARAMETER_FILE] [SOURCE_IMAGE] [TARGET_IMAGE]\r\n"),
              result.output.find("Usage:"));
    EXPECT_NE(result.output.find("--inspect"), std::string::npos);
    EXPECT_NE(result.output.find("Exit status"), std::string::npos);
  }
  RunResult result = Run({"--version"});
  EXPECT_EQ(result.output, "Vold_KRT v2.2\r\n");
  EXPECT_EQ(result.status, 0);
  ExpectOnly({"Options.txt"});
  // Only the first argument is an option.
  EXPECT_EQ(Run({"Options.txt", "--version"}).output.find("Vold_KRT v2.2\r\n"), std::string::npos);
}

// Each build tells the truth about its own system's command line.
TEST_F(EndToEnd, HelpSaysHowThisSystemTakesNames) {
  const std::string help = Run({"--help"}).output;
  // On Windows "/?" asks for help; elsewhere it is an ordinary file name, taken as the parameter
  // file.
  RunResult asked = Run({"/?"});
#ifdef _WIN32
  EXPECT_NE(help.find("Names cannot hold blanks or quotes, and there are no empty arguments"),
            std::string::npos);
  EXPECT_NE(help.find("write the default name"), std::string::npos);
  EXPECT_EQ(help.find("An empty argument"), std::string::npos);
  EXPECT_EQ(asked.output, help);
  EXPECT_EQ(asked.status, 0);
#else
  EXPECT_NE(help.find("An empty argument (\"\") keeps its default."), std::string::npos);
  EXPECT_EQ(help.find("/?"), std::string::npos);
  EXPECT_EQ(asked.output, "** ERROR: No Input file \"/?\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(asked.status, 1);
#endif
  ExpectOnly({"Options.txt"});
}

TEST_F(EndToEnd, InspectListsWhatAWrittenImageHolds) {
  WriteSource(test::MakeImageLines(40, 20));
  RunResult written = Run({"/v"});
  ASSERT_EQ(written.status, 0);
  RunResult inspected = Run({"--inspect", "Vold_KRT.hex"});
  EXPECT_EQ(inspected.status, 0);
  std::vector<std::string> listing = test::SplitCrLf(written.output);
  std::vector<std::string> expected = {"Reading source hex file Vold_KRT.hex..."};
  // Entry 0 of the "/v" output is the configuration progress line, and entries 1 to 7 are the
  // seven parameters. The end of the range, entry 8, is not copied.
  expected.insert(expected.end(), listing.begin() + 1, listing.begin() + 8);
  expected.push_back("Vold_KRT v2.2 end.");
  EXPECT_EQ(test::SplitCrLf(inspected.output), expected);
  // The two inputs and the target; inspecting adds no file.
  EXPECT_EQ(dir_.Names().size(), 3u);
}

TEST_F(EndToEnd, InspectRefusesUnfitAndMissingImages) {
  WriteSource(test::MakeImageLines(40, 100));
  // Without a name, --inspect reads the default source image, VoldPack.hex, and not the default
  // target.
  RunResult result = Run({"--inspect"});
  EXPECT_EQ(result.output,
            "Reading source hex file VoldPack.hex...\r\n"
            "** ERROR: No parameter record found in Hex file \"VoldPack.hex\"\r\n"
            "Vold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  result = Run({"--inspect", "missing.hex"});
  EXPECT_EQ(result.output,
            "** ERROR: No .Hex file \"missing.hex\" found\r\nVold_KRT v2.2 end.\r\n");
  EXPECT_EQ(result.status, 1);
  ExpectOnly(kInputs);
}

// The image `lines` with `parameters` patched in as the tool writes them,
// anchor at line `anchor`.
std::vector<std::string> Patched(std::vector<std::string> lines, size_t anchor,
                                 const ParameterSet& parameters) {
  RunState state;
  state.Lines[0] = lines[1];
  for (size_t k = 1; k < 7; ++k) state.Lines[k] = lines[anchor - 2 + k];
  state.Parameters = parameters;
  PatchImageLines(state);
  lines[1] = state.Lines[0];
  for (size_t k = 1; k < 7; ++k) lines[anchor - 2 + k] = state.Lines[k];
  return lines;
}

TEST_F(EndToEnd, ExtractGivesTheParameterFileThatWritesTheSameImageAgain) {
  WriteSource(test::MakeImageLines(40, 20));
  // The second file holds the awkward values: short calls, blanks around and inside a value, a
  // value that is itself ">", a name of 9 characters and the number 255.
  const std::string files[] = {
      test::SampleParameterFile(),
      ">ab\r\n>15\r\n>  x y \r\n>1\r\n>99\r\n>99\r\n>99\r\n>0\r\n>0\r\n>0\r\n"
      ">255\r\n>hello wor\r\n>>\r\n>9\r\n>3\r\n>1\r\n",
  };
  for (const std::string& file : files) {
    test::WriteBytes(dir_.Path("Options.txt"), file);
    ASSERT_EQ(Run({"Options.txt", "VoldPack.hex", "dev1.hex"}).status, 0);
    RunResult extracted = Run({"--extract", "dev1.hex"});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.errors, "Reading source hex file dev1.hex...\r\n");
    EXPECT_EQ(extracted.output.find("Parameter file for vold_krt"), 0u);
    // Standard output is saved unchanged as the next parameter file, so any progress line mixed
    // into it would show up here as a warning or a difference.
    test::WriteBytes(dir_.Path("dev1.txt"), extracted.output);
    RunResult again = Run({"dev1.txt", "VoldPack.hex", "again.hex"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(test::WithoutRadioWarnings(again.errors), "");
    // Both images come from the same source, so a difference could come only from the parameters.
    EXPECT_EQ(test::ReadBytes(dir_.Path("again.hex")), test::ReadBytes(dir_.Path("dev1.hex")));
  }
}

TEST_F(EndToEnd, ExtractRefusesImagesThatNoParameterFileGivesAndWritesNothing) {
  std::vector<std::string> good = test::MakeImageLines(40, 20);
  // Starts from valid parameters and changes one field, so each refusal has a single cause.
  auto with = [&](auto change) {
    ParameterSet p = test::SampleParameters();
    change(p);
    return Patched(good, 20, p);
  };
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {with([](auto& p) { p.SourceCall = "n0call"; }),
       "vold_krt: VoldPack.hex: no parameter file gives what this image holds: SourceCall "
       "\"n0call\" holds a lower-case letter\r\n"},
      {with([](auto& p) { p.ObjectName[9] = 'X'; }),
       "vold_krt: VoldPack.hex: no parameter file gives what this image holds: ObjectName "
       "\"BEACON XYX\" has a 10th byte that is not 0\r\n"},
      {with([](auto& p) { p.Flags2 = 10; }),
       "vold_krt: VoldPack.hex: no parameter file gives what this image holds: Flags2 is 10, "
       "whose low six bits give 10, more than 9\r\n"},
      {test::MakeImageLines(40, 100),
       "** ERROR: No parameter record found in Hex file \"VoldPack.hex\"\r\n"},
  };
  for (const auto& [image, reason] : cases) {
    WriteSource(image);
    RunResult result = Run({"--extract"});
    EXPECT_EQ(result.status, 1);
    // Nothing may reach standard output on refusal, because a user who redirects it would
    // otherwise get a partial parameter file.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors.find("Reading source hex file VoldPack.hex...\r\n"), 0u);
    EXPECT_NE(result.errors.find(reason), std::string::npos) << result.errors;
  }
  RunResult missing = Run({"--extract", "missing.hex"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors.find("** ERROR: No .Hex file \"missing.hex\" found\r\n"), 0u);
  ExpectOnly(kInputs);
}

}  // namespace
}  // namespace vold
