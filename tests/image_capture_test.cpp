#include "image/image_capture.h"

#include <gtest/gtest.h>

#include <cctype>

#include "run/byte_scan.h"
#include "run/diagnostics.h"
#include "test_support.h"

namespace vold {
namespace {

struct Captured {
  ImageLines lines;
  CaptureOutcome outcome;
};

Captured Capture(const std::vector<std::string>& image_lines, const std::string& end = "\r\n") {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s.hex"), test::JoinLines(image_lines, end));
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, dir.Path("s.hex")));
  Captured captured;
  captured.outcome = CaptureLines(reader, captured.lines);
  return captured;
}

// A line as ReadLineView reads it, with what CheckRecord finds in it: what
// ReadRecordLine must give.
std::string_view ReadRecordLinePlain(TextReader& source, TextLine& scratch, RecordFault& fault) {
  // The limit is part of what is compared: ReadRecordLine takes no limit argument, so it has to
  // treat long lines as this call does.
  std::string_view line = ReadLineView(source, scratch, kCapturedLineLimit);
  fault = CheckRecord(line);
  return line;
}

// Each line of `bytes` with what CheckRecord finds in it, read by
// ReadRecordLine or, when `plain`, by ReadRecordLinePlain.
std::vector<std::pair<std::string, RecordFault>> RecordLines(const test::TempDir& dir,
                                                             const std::string& bytes, bool plain) {
  test::WriteBytes(dir.Path("r.hex"), bytes);
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, dir.Path("r.hex")));
  std::vector<std::pair<std::string, RecordFault>> lines;
  TextLine scratch;
  while (!AtEnd(reader)) {
    // Has no value yet, so both readers must set it for every line, including kNone for a line
    // without a fault.
    RecordFault fault;
    std::string_view line = plain ? ReadRecordLinePlain(reader, scratch, fault)
                                  : ReadRecordLine(reader, scratch, fault);
    // The view does not own its characters, and scratch is used again for the next line, so the
    // text is copied here.
    lines.emplace_back(std::string(line), fault);
  }
  return lines;
}

// Valid records, then a line that ends in a bare LF, a lone CR or a Ctrl-Z
// at every offset from 0 to 140, records with each fault or other line
// ends between valid ones, and records cut at the end of the reader's
// buffer.
std::vector<std::string> RecordTexts() {
  std::string record = test::DataRecord(0x4200, test::SampleData(0x4200));
  std::string end_record = test::Record(1, 0, {});
  std::vector<std::string> inputs;
  for (const char* odd_end : {"\n", "\r", "\x1A"}) {
    for (size_t offset = 0; offset <= 140; ++offset) {
      std::string bytes;
      while (bytes.size() + record.size() + 2 <= offset) bytes += record + "\r\n";
      // Fills up with part of a record. A record is 43 characters, 45 with CR LF, so offset 100
      // gives two whole records (90 bytes) and the first 10 characters of a third.
      bytes += record.substr(0, offset - bytes.size());
      bytes += odd_end;
      bytes += record + "\r\n" + end_record;
      inputs.push_back(bytes);
    }
  }
  std::string lower = record;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Each copy is spoiled in one field: index 0 is the colon, 1-2 the count, 3-6 the address, 7-8
  // the type, and data starts at 9. The changed type and count also make the checksum wrong, so
  // both readers must choose the same fault to report.
  std::string bad_checksum = record, bad_type = record, not_hex = record, short_count = record;
  bad_checksum.back() = bad_checksum.back() == '0' ? '1' : '0';
  bad_type[8] = '9';
  not_hex[10] = 'G';
  short_count[2] = '0';
  for (const std::string& odd :
       {lower, bad_checksum, bad_type, not_hex, short_count, record + "00", std::string(":"),
        std::string(""), end_record, test::Record(4, 0, {0, 0})})
    for (const char* line_end : {"\r\n", "\n", "\r"})
      inputs.push_back(record + "\r\n" + odd + line_end + record + line_end + end_record);
  // Runs of records with each kind of line end, and with them mixed, the
  // last cut at every place around the end of the reader's buffer.
  for (const char* line_end : {"\r\n", "\n", "\r", "\n\r"}) {
    std::string full;
    while (full.size() < kFileBufferSize + 200) full += record + line_end;
    // These 53 cuts span more than one record with its line end (at most 45 bytes), so the text
    // ends at each possible place within a record. The string is at least 200 bytes longer than
    // the buffer, so no cut falls outside it.
    for (size_t cut = kFileBufferSize - 50; cut <= kFileBufferSize + 2; ++cut)
      inputs.push_back(full.substr(0, cut));
    // The record after the Ctrl-Z is there to show that neither version reads past it.
    inputs.push_back(full + end_record + line_end + "\x1A" + record);
  }
  std::string mixed;
  // The line ends repeat as CR LF, LF, CR. The last record has i = 39, which gives CR LF, so
  // whatever is appended to the string starts on a line of its own.
  for (int i = 0; i < 40; ++i) mixed += record + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  inputs.push_back(mixed + end_record);
  inputs.push_back(mixed + record + "\x1A" + record + "\r\n");
  return inputs;
}

// Reading a record and checking it in one pass gives the lines and faults
// that reading, then checking, gives.
TEST(ReadRecordLine, AgreesWithReadingThenChecking) {
  test::TempDir dir;
  for (const std::string& bytes : RecordTexts()) {
    // Some inputs are longer than the reader's buffer, so only their first 300 bytes go into the
    // failure message.
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 300)));
    ASSERT_EQ(RecordLines(dir, bytes, false), RecordLines(dir, bytes, true));
  }
}

// Passes over records as SkipRecords must, one line at a time, and adds
// each to `uniform`.
size_t SkipRecordsPlain(TextReader& source, UniformLines& uniform) {
  size_t count = 0;
  for (;;) {
    std::string_view bytes = BufferedBytes(source);
    size_t length = static_cast<size_t>(
        portable::FindLineEnd(bytes.data(), bytes.data() + bytes.size()) - bytes.data());
    std::string_view line = bytes.substr(0, length);
    // The size test must come first, because it makes bytes[length] and the byte after it
    // readable; both are needed to recognise CR LF. A 43-character record is therefore passed over
    // only when 45 bytes are buffered, even if it ends in a single LF. Whatever stops the loop is
    // left unread for the caller.
    if (length + 2 > bytes.size() || bytes[length] == '\x1A' ||
        CheckRecord(line) != RecordFault::kNone || RecordType(line) == kEndOfFileRecordType)
      return count;
    // Taken before the line is consumed, so that the difference afterwards is the length with its
    // line end: 45 for a 16-byte record with CR LF, 44 with LF.
    unsigned long long at = ReadOffset(source);
    ConsumeBufferedLine(source, length);
    // The view is used again after the line is consumed, which relies on ConsumeBufferedLine
    // leaving the buffered bytes in place.
    AddUniformLine(uniform, at, ReadOffset(source) - at, LineEndingAt(bytes.data() + length));
    ++count;
  }
}

// What passing over records, then reading one line, again and again, meets
// in `bytes`: the counts passed and the lines read.
std::vector<std::string> SkipTrace(const test::TempDir& dir, const std::string& bytes, bool plain) {
  test::WriteBytes(dir.Path("s.hex"), bytes);
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, dir.Path("s.hex")));
  std::vector<std::string> trace;
  // Kept across all skips of the file, so the trace also shows how the range of like lines is
  // carried over a line that was read in between.
  UniformLines uniform;
  while (!AtEnd(reader)) {
    size_t count = plain ? SkipRecordsPlain(reader, uniform) : SkipRecords(reader, uniform);
    trace.push_back(std::to_string(count) + " lines; alike from " + std::to_string(uniform.begin) +
                    " to " + std::to_string(uniform.end) + " ending " +
                    std::to_string(static_cast<int>(uniform.ending)) +
                    (uniform.closed ? ", closed" : ""));
    // Reading one line guarantees progress when nothing could be skipped; without it the loop
    // would stay at the same record for ever. The end is tested again because the skip may have
    // used up the file.
    if (!AtEnd(reader)) trace.push_back(ReadLine(reader, SIZE_MAX));
  }
  return trace;
}

TEST(SkipRecords, AgreesWithThePlainLineByLineSkip) {
  test::TempDir dir;
  for (const std::string& bytes : RecordTexts()) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 300)));
    // The traces hold the count of each skip, so stopping one record earlier or later near the end
    // of the buffer is a difference, even if the same lines are passed in the end.
    ASSERT_EQ(SkipTrace(dir, bytes, false), SkipTrace(dir, bytes, true));
  }
}

// Six characters cover the count 10 and the address digits 420, so any address from 4200 to 420F
// matches, as ":10420F00" shows. Nothing after them is looked at: a line of just these six is an
// anchor too, and its validity is a separate check.
TEST(IsAnchorRecord, ComparesTheFirstSixCharacters) {
  EXPECT_TRUE(IsAnchorRecord(":10420"));
  EXPECT_TRUE(IsAnchorRecord(":10420F00"));
  EXPECT_FALSE(IsAnchorRecord(":1042"));
  EXPECT_FALSE(IsAnchorRecord(":10430000"));
  EXPECT_FALSE(IsAnchorRecord(" :10420"));
}

TEST(CaptureLines, KeepsLineTwoAndTheFirstAnchorWithFiveLinesAfterIt) {
  std::vector<std::string> image = test::MakeImageLines(300, 200);
  Captured c = Capture(image, "\n");
  EXPECT_EQ(c.outcome.anchor_line, 200u);
  EXPECT_EQ(c.outcome.window_lines, 6);
  EXPECT_EQ(c.lines[0], image[1]);
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(c.lines[slot], image[198 + slot]);
  EXPECT_EQ(c.outcome.bad_line, 0u);
}

TEST(CaptureLines, ASecondAnchorInsideTheWindowIsJustOneOfItsLines) {
  std::vector<std::string> image = test::MakeImageLines(80, 50);
  image[52] = image[49];  // line 53 is an anchor too
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 50u);
  EXPECT_EQ(c.lines[4], image[49]);
  EXPECT_EQ(c.lines[6], image[54]);
}

TEST(CaptureLines, StopsAtTheEndOfFileWithSlotsLeftEmpty) {
  std::vector<std::string> image = test::MakeImageLines(10, 8);  // anchor, one record, end record
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 8u);
  EXPECT_EQ(c.outcome.window_lines, 3);
  EXPECT_EQ(c.lines[3], ":00000001FF");
  EXPECT_EQ(c.lines[4], "");
  EXPECT_EQ(c.outcome.bad_line, 10u);  // the end record
}

TEST(CaptureLines, NamesTheFirstLineThatCannotBePatched) {
  std::vector<std::string> good = test::MakeImageLines(20, 10);
  // Returns a changed copy and leaves the good image as it was; the line number counts from 1.
  auto changed = [&](size_t line, const std::string& text) {
    std::vector<std::string> image = good;
    image[line - 1] = text;
    return image;
  };
  std::string four_bytes = test::DataRecord(0x0100, {1, 2, 3, 4});
  std::string long_line(2000, 'F');
  struct Case {
    std::vector<std::string> image;
    size_t anchor_line, unfit_line;
  };
  std::vector<Case> cases = {
      {good, 10, 0},
      {changed(2, test::DataRecord(0x0100, {1, 2, 3, 4, 5})), 10, 0},
      {changed(1, good[9]), 1, 1},
      {changed(2, good[9]), 2, 2},
      {changed(2, four_bytes), 10, 2},
      {changed(2, ":00000001FF"), 10, 2},
      {changed(2, ":" + long_line), 10, 2},
      {changed(10, ":10420000"), 10, 10},
      {changed(12, test::DataRecord(0x4220, test::SampleData(0, 15))), 10, 12},
      {changed(15, ":" + long_line), 10, 15},
      {changed(13, good[12].substr(0, 41) + (good[12][41] == '0' ? "11" : "00")), 10, 13},
      {changed(16, "garbage"), 10, 16},  // outside the window: checked as a record
      {changed(16, ""), 10, 0},          // an empty line is allowed outside the window
      {changed(12, ""), 10, 12},         // but not in it
  };
  for (const Case& c : cases) {
    Captured captured = Capture(c.image);
    SCOPED_TRACE(testing::PrintToString(c.unfit_line));
    EXPECT_EQ(captured.outcome.anchor_line, c.anchor_line);
    EXPECT_EQ(captured.outcome.bad_line, c.unfit_line);
  }
}

TEST(CaptureLines, FindsNoAnchorInAnImageWithoutOne) {
  std::vector<std::string> image = test::MakeImageLines(30, 100);
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 0u);
  EXPECT_EQ(c.lines[0], image[1]);
}

// The error line on the console, and the reason beside it on standard
// error, for each way an image is refused.
TEST(CaptureImageLines, GivesTheReasonForEveryRefusal) {
  test::TempDir dir;
  const std::vector<std::string> good = test::MakeImageLines(20, 10);
  auto with = [&](size_t line, const std::string& text) {
    std::vector<std::string> image = good;
    image[line - 1] = text;
    return test::JoinLines(image);
  };
  // A 32-byte record at 41F0 hex holds 4200 hex, but no line begins ":10420".
  std::vector<uint8_t> bytes32 = test::SampleData(0, 32);
  std::vector<std::string> wide = test::MakeImageLines(20, 100);
  wide[6] = test::Record(0, 0x41F0, bytes32);
  // This record covers 41F8 to 4207, so it holds 4200 although it starts before it.
  std::vector<std::string> sixteen = test::MakeImageLines(20, 100);
  sixteen[6] = test::DataRecord(0x41F8, test::SampleData(0x41F8));
  const std::string bad_at = "** ERROR: Bad record at line ";
  const struct {
    // The reason is compared only as the beginning of the error text; a row that ends in CR LF
    // fixes the whole line. The error omits the closing file name, except where it already ends in
    // a quoted one.
    std::string bytes, error, reason;
  } cases[] = {
      {with(4, good[3].substr(0, 41) + "00"), bad_at + "4",
       "s.hex:4: error: checksum 00 does not match the record; it should be "},
      {with(4, ":1G"), bad_at + "4",
       "s.hex:4: error: not a record: \"G\" at column 3 is not a hex digit"},
      {with(5, "x"), bad_at + "5", "s.hex:5: error: not a record: a record begins with \":\""},
      {with(5, ":" + std::string(1200, '0')), bad_at + "5",
       "s.hex:5: error: not a record: 1024 characters or more, longer than any record (521)"},
      {with(6, ":00000001F"), bad_at + "6",
       "s.hex:6: error: not a record: 9 hex digits after \":\"; a record has an even number, at "
       "least 10"},
      {with(6, test::Record(7, 0, {})), bad_at + "6",
       "s.hex:6: error: record type 07 is not one of 00 to 05"},
      {with(7, ":02" + good[6].substr(3)), bad_at + "7",
       "s.hex:7: error: byte count 02 (2) does not match the 16 data bytes of the record"},
      {with(2, test::Record(1, 0, {})), bad_at + "2",
       "s.hex:2: error: line 2 receives flags 2 in its data byte 4, so it must be a data record "
       "of at least 5 data bytes"},
      {with(2, good[9]), bad_at + "2",
       "s.hex:2: error: the parameter record (a line beginning \":10420\") is line 2; it must "
       "come after line 2"},
      {with(11, test::DataRecord(0x4220, test::SampleData(0))), bad_at + "11",
       "s.hex:11: error: line 1 after the parameter record must be at address 4210 hex; it is at "
       "4220 hex"},
      {with(13, test::DataRecord(0x4230, test::SampleData(0, 8))), bad_at + "13",
       "s.hex:13: error: line 3 after the parameter record must be a data record of 16 data "
       "bytes"},
      {with(5, ":00000001FF"), bad_at + "10",
       "s.hex:10: error: the parameter record comes after the end-of-file record of line 5"},
      {test::JoinLines(std::vector<std::string>(good.begin(), good.begin() + 12)), bad_at + "13",
       "s.hex:13: error: the image ends before this line; the parameter record of line 10 must "
       "be followed by five 16-byte data records"},
      {test::JoinLines(std::vector<std::string>(good.begin(), good.end() - 1)), bad_at + "20",
       "s.hex:20: error: the image ends before this line without an end-of-file record "
       "(\":00000001FF\"); the file may be cut off"},
      {test::JoinLines(test::MakeImageLines(20, 100)),
       "** ERROR: No parameter record found in Hex file \"s.hex\"",
       "vold_krt: s.hex: no line begins \":10420\", the record of 16 data bytes at 4200 hex "
       "where the parameters go"},
      // A 16-byte record that holds 4200 hex without beginning at it is no
      // parameter record: only a longer record is named.
      {test::JoinLines(sixteen), "** ERROR: No parameter record found in Hex file \"s.hex\"",
       "vold_krt: s.hex: no line begins \":10420\", the record of 16 data bytes at 4200 hex "
       "where the parameters go\r\n"},
      // In the run of records after the window, which is passed over at once.
      {with(17, ";" + good[16].substr(1)), bad_at + "17",
       "s.hex:17: error: not a record: a record begins with \":\"\r\n"},
      {test::JoinLines(wide), "** ERROR: No parameter record found in Hex file \"s.hex\"",
       "s.hex:7: error: no line begins \":10420\"; this record of 32 data bytes holds address "
       "4200 hex, where the parameters go: the image must be written with 16 data bytes per "
       "record"},
  };
  test::WriteBytes(dir.Path("s.hex"), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::WriteBytes(dir.Path("s.hex"), c.bytes);
    // A new state for each case, so that nothing from an earlier image can affect whether this one
    // is accepted.
    RunState state;
    state.SourceImageName = "s.hex";
    test::WorkingIn working(dir.path);
    CapturedOutput captured;
    CaptureImageLines(state);
    const std::string& output = captured.output;
    const std::string& errors = captured.errors;
    EXPECT_EQ(output, "Reading source hex file s.hex...\r\n" + c.error +
                          (c.error.back() == '"' ? "" : " of Hex file \"s.hex\"") + "\r\n");
    EXPECT_EQ(errors.substr(0, c.reason.size()), c.reason);
    // The first line end must also be the last two characters. Empty error text fails as well:
    // find then gives npos, while 0 - 2 wraps to a different value.
    EXPECT_EQ(errors.find("\r\n"), errors.size() - 2);  // one line
    EXPECT_FALSE(ImageAccepted(state));
  }
}

// A Ctrl-Z ends every text file the tool reads. One that cuts an image
// short before its end-of-file record is the reason it is refused, told at
// its line, with how many lines it leaves unread.
TEST(CaptureImageLines, SaysWhereAStrayCtrlZEndsTheImage) {
  const std::vector<std::string> good = test::MakeImageLines(40, 20);
  auto part = [&](size_t from, size_t to) {  // lines from..to, from 1
    return test::JoinLines(std::vector<std::string>(good.begin() + static_cast<long>(from - 1),
                                                    good.begin() + static_cast<long>(to)));
  };
  auto refused = [](const std::string& error) {
    return "Reading configuration file Options.txt...\r\nReading source hex file "
           "VoldPack.hex...\r\n" +
           error +
           "\r\n** ERROR: Not able to write Hex file \"Vold_KRT.hex\"\r\nVold_KRT v2.2 "
           "end.\r\n";
  };
  const std::string not_accepted =
      "vold_krt: Vold_KRT.hex: not written, since the source image was not accepted\r\n";
  std::string line30 = test::JoinLines({good[29]});
  const struct {
    std::string image;
    std::string output;
    std::string reason;
  } cases[] = {
      {part(1, 5) + "\x1A" + part(6, 40),
       refused("** ERROR: No parameter record found in Hex file \"VoldPack.hex\""),
       "VoldPack.hex:6: error: a Ctrl-Z at line 6 ends the image; 35 lines follow it"},
      {part(1, 21) + "\x1A" + part(22, 40),
       refused("** ERROR: Bad record at line 22 of Hex file \"VoldPack.hex\""),
       "VoldPack.hex:22: error: a Ctrl-Z at line 22 ends the image; 19 lines follow it"},
      {part(1, 29) + line30.substr(0, line30.size() - 2) + "\x1A\r\n" + part(31, 40),
       refused("** ERROR: Bad record at line 31 of Hex file \"VoldPack.hex\""),
       "VoldPack.hex:30: error: a Ctrl-Z at line 30 ends the image; 10 lines follow it"},
  };
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::WriteBytes(dir.Path("VoldPack.hex"), c.image);
    test::RunResult result = test::RunInProcess(dir.path, {});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.reason + "\r\n" + not_accepted);
    EXPECT_EQ(result.status, 1);
  }
}

// An empty file has no end-of-file record: it may be cut off.
TEST(CaptureImageLines, SaysThatAnEmptyImageMayBeCutOff) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s.hex"), "");
  RunState state;
  state.SourceImageName = "s.hex";
  test::WorkingIn working(dir.path);
  CapturedOutput captured;
  CaptureImageLines(state);
  EXPECT_EQ(captured.output,
            "Reading source hex file s.hex...\r\n"
            "** ERROR: No parameter record found in Hex file \"s.hex\"\r\n");
  EXPECT_EQ(captured.errors,
            "s.hex:1: error: the image ends before this line without an end-of-file record "
            "(\":00000001FF\"); the file may be cut off\r\n"
            "vold_krt: s.hex: no line begins \":10420\", the record of 16 data bytes at 4200 hex "
            "where the parameters go\r\n");
}

// A parameter file given in the image's place is said to be one, blank
// lines and all.
TEST(CaptureImageLines, SaysThatAParameterFileIsOne) {
  test::TempDir dir;
  const std::string said =
      "vold_krt: s.hex: no line begins \":10420\", the record of 16 data bytes at 4200 hex "
      "where the parameters go; it is a parameter file, and the source image comes second\r\n";
  for (const char* before : {"", "\r\n", "\r\n\r\n"}) {
    SCOPED_TRACE(std::string(before).size());
    test::WriteBytes(dir.Path("s.hex"), std::string(before) + test::SampleParameterFile());
    RunState state;
    state.SourceImageName = "s.hex";
    test::WorkingIn working(dir.path);
    CapturedOutput captured;
    CaptureImageLines(state);
    // The whole error text is compared, so the hint must come alone, without a second message that
    // the file may be cut off.
    EXPECT_EQ(captured.errors, said);
  }
}

TEST(CaptureImageLines, GivesTheSystemsReasonForASourceThatDoesNotOpen) {
  test::TempDir dir;
  const struct {
    std::string name, reason;
  } cases[] = {
      {dir.Path("missing.hex"), "No such file or directory"},
      {dir.path, "Is a directory"},
#ifndef _WIN32
      {"/dev/null", "not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    RunState state;
    state.SourceImageName = c.name;
    CapturedOutput captured;
    CaptureImageLines(state);
    const std::string& output = captured.output;
    const std::string& errors = captured.errors;
    // The "Reading source hex file" line must not appear, since the source is refused before any
    // reading is announced.
    EXPECT_EQ(output, "** ERROR: No .Hex file \"" + c.name + "\" found\r\n");
    EXPECT_EQ(errors, "vold_krt: " + c.name + ": " + c.reason + "\r\n");
  }
}

}  // namespace
}  // namespace vold

namespace vold {
namespace {

TEST(WindowSlotOf, GivesTheAnchorAndTheFiveLinesAfterItSlotsOneToSix) {
  const size_t cases[][3] = {
      // line, anchor line, slot
      {5, 0, 0}, {4, 5, 0}, {5, 5, 1}, {6, 5, 2}, {10, 5, 6}, {11, 5, 0}, {2, 2, 1}, {1, 9, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowSlotOf(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

}  // namespace
}  // namespace vold
