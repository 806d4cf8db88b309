/*
 * Feeds parameter files to the reader and checks what comes out: the parameters, the printed
 * output, the messages, the diagnostics and whether the run may go on. Defaults gives sixteen good
 * values, With replaces one of them, FileOf turns them into lines and Read runs the reader on the
 * bytes. Tests that depend on the file's name call ReadParameters on a RunState of their own, and
 * those about a whole run start the tool in a temporary directory. Output and errors are captured
 * apart, because the short refusal goes to one and its reason to the other.
 */
#include "params/parameter_reader.h"

#include <gtest/gtest.h>

#include "platform_memory.h"
#include "run/diagnostics.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

TextBytes Array10(const std::string& text) {
  // The braces clear the array, so whatever the text does not fill stays 0. The text must not be
  // longer than the array, as the loop goes by the length of the text.
  TextBytes bytes{};
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// Sixteen parameter lines, each ">" and its value, and nothing else, so
// that the file's line numbers are the parameter lines' numbers.
std::string FileOf(const std::vector<std::string>& values, const std::string& line_end = "\r\n") {
  return test::ParameterLines(values, line_end);
}

std::vector<std::string> Defaults() {
  return test::SampleParameterValues();
}

// The line is a parameter line number from 1 to 16, not an index.
std::vector<std::string> With(size_t line, const std::string& value) {
  std::vector<std::string> values = Defaults();
  values[line - 1] = value;
  return values;
}

using Outcome = test::ReadOutcome;

Outcome Read(const std::string& bytes, bool show = false) {
  return test::ReadParameterBytes(bytes, show);
}

TEST(ReadParameters, FillsEveryFieldFromAGoodFile) {
  // Lines without the marker may stand before and after the parameter lines and do not count.
  Outcome outcome = Read("comment\r\n\r\n" + FileOf(Defaults()) + "trailing text\r\n");
  const ParameterSet& p = outcome.parameters;
  EXPECT_TRUE(outcome.go_on);
  EXPECT_EQ(p.SourceCall, "N0CALL");
  EXPECT_EQ(p.SourceSsid, 9);
  EXPECT_EQ(p.DestinationCall, "APZKRT");
  EXPECT_EQ(p.DestinationSsid, 0);
  EXPECT_EQ(p.Flags, 7);
  EXPECT_EQ(p.SuspendTime, 30);
  EXPECT_EQ(p.MessageToCall, Array10("HOME"));
  EXPECT_EQ(p.ObjectName, Array10("BEACON"));
  EXPECT_EQ(p.Flags2, 3 + 64);
  EXPECT_EQ(outcome.output.find("Reading configuration file "), 0u);
}

TEST(ReadParameters, NormalisesValuesByTheirLine) {
  struct Case {
    std::vector<std::string> values;
    std::function<void(const ParameterSet&)> check;
  };
  const Case cases[] = {
      {With(1, "  n0call  "), [](auto& p) { EXPECT_EQ(p.SourceCall, "N0CALL"); }},
      {With(1, "ab"), [](auto& p) { EXPECT_EQ(p.SourceCall, "AB    "); }},
      {With(1, "ABCDEFGH"), [](auto& p) { EXPECT_EQ(p.SourceCall, "ABCDEF"); }},
      {With(1, ""), [](auto& p) { EXPECT_EQ(p.SourceCall, "      "); }},
      {With(3, ">x"), [](auto& p) { EXPECT_EQ(p.DestinationCall, ">X    "); }},
      {With(2, ""), [](auto& p) { EXPECT_EQ(p.SourceSsid, 0); }},
      {With(2, "15"), [](auto& p) { EXPECT_EQ(p.SourceSsid, 15); }},
      {With(2, "150"), [](auto& p) { EXPECT_EQ(p.SourceSsid, 15); }},
      {With(2, "7A"), [](auto& p) { EXPECT_EQ(p.SourceSsid, 0); }},
      {With(4, "A1"), [](auto& p) { EXPECT_EQ(p.DestinationSsid, 1); }},
      {With(4, "  01 "), [](auto& p) { EXPECT_EQ(p.DestinationSsid, 1); }},
      {{"A", "0", "B", "0", "1", "2", "4", "8", "16", "32", "0", "", "", "0", "0", "0"},
       [](auto& p) { EXPECT_EQ(p.Flags, 63); }},
      {{"A", "0", "B", "0", "99", "99", "99", "99", "99", "99", "0", "", "", "0", "0", "0"},
       [](auto& p) { EXPECT_EQ(p.Flags, 82); }},
      {With(5, "123"), [](auto& p) { EXPECT_EQ(p.Flags, 12 + 2 + 4); }},
      {With(11, "300"), [](auto& p) { EXPECT_EQ(p.SuspendTime, 44); }},
      {With(11, "1234567890"), [](auto& p) { EXPECT_EQ(p.SuspendTime, 123456789 % 256); }},
      {With(12, "Hello world!"), [](auto& p) { EXPECT_EQ(p.MessageToCall, Array10("HELLO WOR")); }},
      {With(13, std::string(200, 'z')),
       [](auto& p) { EXPECT_EQ(p.ObjectName, Array10("ZZZZZZZZZ")); }},
      {With(13, ""), [](auto& p) { EXPECT_EQ(p.ObjectName, TextBytes{}); }},
      {With(14, "2X"), [](auto& p) { EXPECT_EQ(p.Flags2, 2 + 64); }},
      {With(14, "X2"), [](auto& p) { EXPECT_EQ(p.Flags2, 64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    Outcome outcome = Read(FileOf(c.values));
    EXPECT_TRUE(outcome.go_on);
    c.check(outcome.parameters);
  }
}

TEST(ReadParameters, WeighsTheThreeFlags2Lines) {
  // The first case is 3 + 64 + 128 = 195 and the second 5 + 2 * 64 = 133. Three nines give 1737,
  // of which 201 is left after wrapping at 256. Empty lines add nothing.
  const std::pair<std::array<const char*, 3>, uint8_t> cases[] = {
      {{"3", "1", "1"}, 195},
      {{"5", "2", "0"}, 133},
      {{"9", "9", "9"}, (9 + 576 + 1152) % 256},
      {{"", "", ""}, 0}};
  for (const auto& [digits, flags2] : cases) {
    std::vector<std::string> values = Defaults();
    for (int i = 0; i < 3; ++i) values[13 + i] = digits[i];
    EXPECT_EQ(Read(FileOf(values)).parameters.Flags2, flags2);
  }
}

TEST(ReadParameters, CountsOnlyLinesStartingWithTheMarker) {
  // The first line does not count, because a space stands before its marker.
  std::string file = " >x\r\n" + FileOf(Defaults()) + "\r\n>\x1A>ignored after end\r\n";
  // The ">" before Ctrl-Z makes 17 parameter lines; only what precedes
  // Ctrl-Z is read.
  Outcome outcome = Read(file);
  EXPECT_FALSE(outcome.go_on);
  // The first line of output holds the file's name, so the comparison starts after it.
  EXPECT_EQ(outcome.output.substr(outcome.output.find("\r\n") + 2),
            "** ERROR: Wrong parameters\r\n");
}

TEST(ReadParameters, WrongCountsStopTheRunButKeepWhatWasApplied) {
  std::vector<std::string> fifteen = Defaults();
  fifteen.pop_back();
  Outcome few = Read(FileOf(fifteen));
  EXPECT_FALSE(few.go_on);
  EXPECT_NE(few.output.find("** ERROR: Wrong parameters\r\n"), std::string::npos);

  std::vector<std::string> seventeen = Defaults();
  // The extra 7 must not be added to Flags2, which stays at 67.
  seventeen.push_back("7");
  Outcome many = Read(FileOf(seventeen));
  EXPECT_FALSE(many.go_on);
  EXPECT_EQ(many.parameters.Flags2, 3 + 64);
  EXPECT_EQ(many.parameters.SourceCall, "N0CALL");

  // So many extra lines that a narrow counter would wrap around to 17.
  std::string wrapped = FileOf(Defaults());
  // This makes 16 + 256 = 272 parameter lines. A count kept in eight bits would end at 272 - 256 =
  // 16, the right number, and let the run go on.
  for (int i = 0; i < 256; ++i) wrapped += ">extra\r\n";
  EXPECT_FALSE(Read(wrapped).go_on);

  EXPECT_FALSE(Read("").go_on);
}

TEST(ReadParameters, ReadsLfCrAndCrLfFilesAlike) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    Outcome outcome = Read(FileOf(Defaults(), end));
    EXPECT_TRUE(outcome.go_on) << testing::PrintToString(std::string(end));
    EXPECT_EQ(outcome.parameters.ObjectName, Array10("BEACON"));
  }
}

TEST(ReadParameters, MissingFileStopsTheRunWithoutListing) {
  RunState state;
  state.ParameterFileName = "/nonexistent/Options.txt";
  state.ShowParameters = true;
  // Set to true beforehand, so that finding it false shows that the reader cleared it.
  state.ContinueRun = true;
  test::CapturedOutput captured;
  ReadParameters(state);
  EXPECT_FALSE(state.ContinueRun);
  // This is the whole output: neither the "Reading configuration file" line nor a listing is
  // printed, although ShowParameters is set.
  EXPECT_EQ(captured.output, "** ERROR: No Input file \"/nonexistent/Options.txt\" found\r\n");
}

TEST(ReadParameters, CleanFilesGiveNoWarnings) {
  EXPECT_EQ(Read("comment\r\n\r\n" + FileOf(Defaults()) + "trailing text\r\n").errors, "");
  // Upper-casing and trimming are the rules, not changes to warn about.
  EXPECT_EQ(Read(FileOf(With(1, "  n0call  "))).errors, "");
  EXPECT_EQ(Read(test::ReadExample("Options.txt")).errors, "");
}

TEST(ReadParameters, WarnsAtTheFileLineAboutEveryValueItChangesOrPartlyIgnores) {
  // Each case is a parameter line, its value and the expected warning, where an empty text means
  // none. Several remarks on one value are joined into a single warning that ends with what is
  // used. The cut at 255 bytes includes the marker: after 254 blanks the "x" is byte 256 and is
  // lost, after 253 it is byte 255 and is kept. Five two-byte characters take 10 bytes, so a cut
  // at 9 splits the last. Upper-casing changes ASCII letters only, so the accented ones stay as
  // they were.
  const std::tuple<size_t, std::string, std::string> cases[] = {
      {1, "N0CALLXY", "SourceCall \"N0CALLXY\" is longer than 6 characters; \"N0CALL\" is used"},
      {3, "  ", "DestinationCall is empty; 6 spaces are used"},
      {1, "ab\tc",
       "SourceCall \"ab\\tc\" holds a tab, stored as it is; it holds \"\\t\", which an AX.25 "
       "address cannot carry: it takes only A to Z and 0 to 9; \"AB\\tC  \" is used"},
      // What an AX.25 address carries: six characters of A to Z and 0 to 9,
      // and an SSID of 0 to 15.
      {1, "ab", ""},
      {1, "n0/cal",
       "SourceCall \"n0/cal\" holds \"/\", which an AX.25 address cannot carry: it takes only A "
       "to Z and 0 to 9; \"N0/CAL\" is used"},
      {3, "a b.c",
       "DestinationCall \"a b.c\" holds \" \" and \".\", which an AX.25 address cannot carry: it "
       "takes only A to Z and 0 to 9; \"A B.C \" is used"},
      {1, "N0CALL-9",
       "SourceCall \"N0CALL-9\" is longer than 6 characters; it holds an SSID after \"-\", which "
       "goes on the next parameter line, SourceSsid; \"N0CALL\" is used"},
      {3, "ab-12",
       "DestinationCall \"ab-12\" holds an SSID after \"-\", which goes on the next parameter "
       "line, DestinationSsid; \"AB-12 \" is used"},
      // Only digits after the "-" make an SSID.
      {1, "N0C-X",
       "SourceCall \"N0C-X\" holds \"-\", which an AX.25 address cannot carry: it takes only A "
       "to Z and 0 to 9; \"N0C-X \" is used"},
      {3, "AB-X1",
       "DestinationCall \"AB-X1\" holds \"-\", which an AX.25 address cannot carry: it takes "
       "only A to Z and 0 to 9; \"AB-X1 \" is used"},
      {2, "20",
       "SourceSsid \"20\" is more than 15, the highest SSID that an AX.25 address holds in its "
       "four bits; 20 is used"},
      {4, "999",
       "DestinationSsid \"999\" is longer than 2 characters, so \"99\" is read; 99 is more than "
       "15, the highest SSID that an AX.25 address holds in its four bits; 99 is used"},
      // Blanks that the cut at 255 bytes leaves without the value after them.
      {1, std::string(300, ' ') + "N0CALL",
       "SourceCall is empty, because the line is cut at 255 bytes before its value; 6 spaces "
       "are used"},
      {11, std::string(260, ' ') + "30",
       "SuspendTime is empty, because the line is cut at 255 bytes before its value; 0 is used"},
      {12, std::string(254, ' ') + "x",
       "MessageToCall is empty, because the line is cut at 255 bytes before its value; \"\" is "
       "used"},
      {12, std::string(253, ' ') + "x", ""},
      // UTF-8 is shown as written, with the bytes it takes.
      {12, "H\xC3\x89L\xC3\x88NE",
       "MessageToCall \"H\xC3\x89L\xC3\x88NE\" holds characters that are not ASCII, stored as it "
       "is: 8 bytes in UTF-8; \"H\xC3\x89L\xC3\x88NE\" is used"},
      {13, "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89",
       "ObjectName \"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\" is longer than 9 bytes; it holds "
       "characters that are not ASCII, stored as it is: 9 bytes in UTF-8; the cut at 9 bytes "
       "splits \"\xC3\x89\", so the device gets half a character; "
       "\"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\\xC3\" is used"},
      {12, "\xE9t\xE9",
       "MessageToCall \"\\xE9t\\xE9\" holds a byte of 128 or above, stored as it is; "
       "\"\\xE9T\\xE9\" is used"},
      {2, "150", "SourceSsid \"150\" is longer than 2 characters, so \"15\" is read; 15 is used"},
      {2, "15", ""},
      {4, "7A",
       "DestinationSsid \"7A\" holds characters other than digits, and only the digits at its "
       "end count; 0 is used"},
      {4, "A7",
       "DestinationSsid \"A7\" holds characters other than digits, and only the digits at its "
       "end count; 7 is used"},
      {5, "1X0",
       "Flags value \"1X0\" is longer than 2 characters, so \"1X\" is read; \"1X\" holds "
       "characters other than digits, and only the digits at its end count; 0 is used"},
      {5, "", ""},
      {11, "300",
       "SuspendTime \"300\" is more than 255 and wraps around at 256, since the device holds 0 to "
       "255; 44 is used"},
      // Typed as seconds, perhaps, but the device's byte holds 0 to 255.
      {11, "600",
       "SuspendTime \"600\" is more than 255 and wraps around at 256, since the device holds 0 "
       "to 255; 88 is used"},
      {11, "A300",
       "SuspendTime \"A300\" holds characters other than digits, and only the digits at its end "
       "count; 300 is more than 255 and wraps around at 256, since the device holds 0 to 255; 44 "
       "is used"},
      {11, "60 ; seconds",
       "SuspendTime \"60 ; seconds\" is longer than 9 characters, so \"60 ; SECO\" is read; "
       "\"60 ; SECO\" holds characters other than digits, and only the digits at its end count; "
       "0 is used"},
      {11, "255", ""},
      {12, "Hello world!",
       "MessageToCall \"Hello world!\" is longer than 9 characters; \"HELLO WOR\" is used"},
      {13, "caf\xC3\xA9\x01",
       "ObjectName \"caf\xC3\xA9\\x01\" holds a control byte and characters that are not ASCII, "
       "stored as it is: 6 bytes in UTF-8; \"CAF\xC3\xA9\\x01\" is used"},
      {13, "say \"hi\"", ""},
      {14, "X2", "Flags2 value \"X2\" does not begin with a digit; 0 is used"},
      {15, "-1", "Flags2 value \"-1\" does not begin with a digit; 0 is used"},
      {16, "1 ", ""},
      {14, "21",
       "Flags2 value \"21\" has more than one character, and only the first is read; 2 "
       "is used"},
  };
  for (const auto& [line, value, warning] : cases) {
    SCOPED_TRACE(line);
    SCOPED_TRACE(value);
    Outcome outcome = Read(FileOf(With(line, value)));
    // FileOf writes nothing but parameter lines, so the parameter line's number is also the file's
    // line number.
    EXPECT_EQ(
        outcome.errors,
        warning.empty() ? "" : "p.txt:" + std::to_string(line) + ": warning: " + warning + "\r\n");
    EXPECT_TRUE(outcome.go_on);
    // This has to stop the test on a mismatch, since the lines below read the first diagnostic.
    ASSERT_EQ(outcome.diagnostics.size(), warning.empty() ? 0u : 1u);
    if (warning.empty()) continue;
    EXPECT_EQ(outcome.diagnostics[0].severity, Severity::kWarning);
    EXPECT_EQ(outcome.diagnostics[0].line, line);
    EXPECT_EQ(outcome.diagnostics[0].parameter, line);  // the file has no other lines
    EXPECT_EQ(outcome.diagnostics[0].text, warning);
  }
}

// A value the device cannot use as written blocks its use: a number that is
// not only digits or is above what its line holds, an SSID above 15, a call
// an AX.25 address cannot carry as written. A text cut or stored with odd
// bytes, and an empty value, do not.
TEST(ReadParameters, MarksTheWarningsOfValuesTheDeviceCannotUseAsWritten) {
  // The last element says whether the warning blocks use. The same trouble can count differently
  // by field: "N0CALLXY" is cut and blocks, because it is an address, while "HELLO WORLD" is cut
  // to nine characters and does not, because it is only text. Every case gives exactly one
  // diagnostic, whichever way it goes.
  const std::tuple<size_t, std::string, bool> cases[] = {
      {2, "16", true},
      {2, "x", true},
      {2, "150", true},
      {11, "ten", true},
      {11, "300", true},
      {14, "A", true},
      {14, "12", true},
      {5, "1x", true},
      {1, "N0CALL-7", true},
      {1, "N0/CAL", true},
      {1, "N0CALLXY", true},
      {3, "Ã", true},
      {3, "", false},
      {12, "HELLO WORLD", false},
      {12, "MÃNCHEN", false},
      {13, "a	b", false},
  };
  for (const auto& [line, value, blocks] : cases) {
    SCOPED_TRACE(value);
    Outcome outcome = Read(FileOf(With(line, value)));
    ASSERT_EQ(outcome.diagnostics.size(), 1u);
    EXPECT_EQ(outcome.diagnostics[0].blocks_use, blocks);
  }
  // A sum the device cannot hold blocks its field.
  std::vector<std::string> values = Defaults();
  // Indices 4 to 9 are the six Flags lines. 99 is acceptable on each of them, so the one
  // diagnostic comes from the sum, 594.
  for (size_t i = 4; i < 10; ++i) values[i] = "99";
  Outcome outcome = Read(FileOf(values));
  ASSERT_EQ(outcome.diagnostics.size(), 1u);
  EXPECT_TRUE(outcome.diagnostics[0].blocks_use);
  EXPECT_TRUE(Read(FileOf(Defaults())).diagnostics.empty());
  // The warning about a skipped line is there but does not block, since no value is affected.
  EXPECT_FALSE(Read(" >x\r\n" + FileOf(Defaults())).diagnostics.at(0).blocks_use);
}

TEST(ReadParameters, WarnsWhenTheFlagsSumsWrapAround) {
  std::vector<std::string> values = Defaults();
  for (size_t i = 4; i < 10; ++i) values[i] = "99";
  // Weighted, these make 3 * 1 + 1 * 64 + 2 * 128 = 323, of which 67 is left after wrapping at
  // 256.
  values[13] = "3";
  values[14] = "1";
  values[15] = "2";
  // The comment line moves everything down by one, so that the file line (11 and 17) can be told
  // apart from the parameter line (10 and 16).
  Outcome outcome = Read("comment\r\n" + FileOf(values));
  EXPECT_EQ(outcome.errors,
            "p.txt:11: warning: the six Flags values add up to 594, which is more than 255 and "
            "wraps around at 256; Flags 82 is used\r\n"
            "p.txt:17: warning: the Flags2 values weighted 1, 64 and 128 add up to 323, which is "
            "more than 255 and wraps around at 256; Flags2 67 is used\r\n");
  EXPECT_EQ(outcome.parameters.Flags, 82);
  EXPECT_EQ(outcome.parameters.Flags2, 67);
  ASSERT_EQ(outcome.diagnostics.size(), 2u);
  EXPECT_EQ(outcome.diagnostics[0].parameter, 10u);  // the sums are about the last line summed
  EXPECT_EQ(outcome.diagnostics[1].parameter, 16u);
  // "255" is cut to "25", and 25 + 2 + 4 = 31 is far below the limit. The cut gives a warning of
  // its own, so the test looks only for the words about the sum.
  EXPECT_EQ(Read(FileOf(With(5, "255"))).errors.find("the six Flags"), std::string::npos);
}

TEST(ReadParameters, WarnsAboutLinesThatLookLikeParameterLines) {
  // The third line gets no warning, because something other than blanks stands before its ">".
  Outcome outcome = Read(" >x\r\n\t >y\r\nx>\r\n" + FileOf(Defaults()));
  EXPECT_EQ(outcome.errors,
            "p.txt:1: warning: this is not a parameter line, because \">\" is not its first "
            "character; the line is skipped\r\n"
            "p.txt:2: warning: this is not a parameter line, because \">\" is not its first "
            "character; the line is skipped\r\n");
  EXPECT_TRUE(outcome.go_on);
  ASSERT_EQ(outcome.diagnostics.size(), 2u);
  EXPECT_EQ(outcome.diagnostics[1].line, 2u);
  EXPECT_EQ(outcome.diagnostics[1].parameter, 0u);  // about no parameter line
}

TEST(ReadParameters, AFlags2LineBelowDigitZeroAddsNothing) {
  for (size_t line : {14, 15, 16}) {
    std::vector<std::string> values = Defaults();
    values[13] = values[14] = values[15] = "0";
    // "-" lies three places below "0" in ASCII. Plain subtraction would give -3, which after
    // weighting and wrapping at 256 becomes 253, 64 or 128 for the three lines, so a missing range
    // check would show on each of them.
    values[line - 1] = "-1";
    EXPECT_EQ(Read(FileOf(values)).parameters.Flags2, 0) << line;
  }
}

TEST(ReadParameters, PassesOverAUtf8ByteOrderMarkAtTheVeryStart) {
  Outcome outcome = Read("\xEF\xBB\xBF" + FileOf(Defaults()));
  EXPECT_TRUE(outcome.go_on);
  EXPECT_EQ(outcome.parameters.SourceCall, "N0CALL");
  EXPECT_EQ(outcome.errors, "");
  // A first line of 255 bytes after the mark keeps all of them.
  std::string long_call = ">" + std::string(254, 'a');
  // With this line in front the file holds 17 parameter lines and is refused anyway; what matters
  // is that no message shows a byte of the mark as part of the value.
  EXPECT_EQ(Read("\xEF\xBB\xBF" + long_call + "\r\n" + FileOf(Defaults())).errors.find("\\xEF"),
            std::string::npos);
  // Only at the very start: later it is three bytes of a line.
  Outcome later = Read("comment\r\n\xEF\xBB\xBF" + FileOf(Defaults()));
  EXPECT_FALSE(later.go_on);
}

TEST(ReadParameters, GivesTheReasonForAWrongCount) {
  std::vector<std::string> fifteen = Defaults();
  fifteen.pop_back();
  EXPECT_EQ(Read("comment\r\n" + FileOf(fifteen) + "end\r\n").errors,
            "p.txt:16: error: the file holds 15 parameter lines, from line 2 to line 16, and 16 "
            "are needed\r\n");
  EXPECT_EQ(Read("\r\n>one\r\n").errors,
            "p.txt:2: error: the file holds 1 parameter line, on line 2, and 16 are needed\r\n");
  std::vector<std::string> more = Defaults();
  for (int i = 0; i < 3; ++i) more.push_back("x");
  // With too many lines the message points at the first one over, the 17th, but the count covers
  // all 19.
  EXPECT_EQ(Read(FileOf(more)).errors,
            "p.txt:17: error: the file holds 19 parameter lines and 16 are needed; this is the "
            "17th\r\n");
  // Without any parameter line there is no line to point at, so the message begins with the
  // program's name and gives no line number.
  EXPECT_EQ(Read("no parameters\r\n").errors,
            "vold_krt: p.txt: the file holds no parameter lines (lines beginning with \">\"), and "
            "16 are needed\r\n");
  // A file of records is an image; a record among more other lines is not.
  const std::vector<std::string> records = test::MakeImageLines(5, 3);
  EXPECT_EQ(Read(test::JoinLines(records) + "text\r\n").errors,
            "vold_krt: p.txt: the file holds no parameter lines (lines beginning with \">\"), and "
            "16 are needed; it is an Intel HEX image, and the parameter file comes first\r\n");
  // One record among five other lines is not enough for the remark about an image.
  EXPECT_EQ(Read("one\r\ntwo\r\n" + records[1] + "\r\nthree\r\nfour\r\nfive\r\n").errors,
            "vold_krt: p.txt: the file holds no parameter lines (lines beginning with \">\"), and "
            "16 are needed\r\n");
}

// A Ctrl-Z ends every text file the tool reads. When more than the marks
// of a DOS end (Ctrl-Z, CR, LF, NUL) follow it, the user is told where it
// is and how many lines it leaves unread.
TEST(ReadParameters, SaysWhereAStrayCtrlZEndsTheFile) {
  const std::string end = "Vold_KRT v2.2 end.\r\n";
  const std::string reading = "Reading configuration file Options.txt...\r\n";
  const std::string refused = reading + "** ERROR: Wrong parameters\r\n" + end;
  const std::string written = reading + "Reading source hex file VoldPack.hex...\r\n" +
                              "Successful: new parameters stored in Vold_KRT.hex\r\n" + end;
  const std::string sample = test::SampleParameterFile();
  const std::vector<std::string> lines = test::SplitCrLf(sample);
  const std::string first_nine = test::JoinLines({lines.begin(), lines.begin() + 9});
  // The warning comes before the error even when its line number is higher. If all sixteen
  // parameter lines stand before the Ctrl-Z, the warning alone does not stop the run, and the
  // image is written.
  const struct {
    std::string bytes, output, errors;
  } cases[] = {
      {first_nine + "\x1A" + test::JoinLines({lines.begin() + 9, lines.end()}), refused,
       "Options.txt:10: warning: a Ctrl-Z at line 10 ends the file; 8 lines follow it, which are "
       "not read\r\n"
       "Options.txt:9: error: the file holds 8 parameter lines, from line 2 to line 9, and 16 "
       "are needed\r\n"},
      // One line after it.
      {sample + "\x1Alost", written,
       "Options.txt:18: warning: a Ctrl-Z at line 18 ends the file; 1 line follows it, which is "
       "not read\r\n"},
      // A DOS end mark alone is no stray Ctrl-Z.
      {sample + "\x1A", written, ""},
      // A Ctrl-Z that opens the file is on its first line.
      {"\x1A\r\n" + sample, refused,
       "Options.txt:1: warning: a Ctrl-Z at line 1 ends the file; 17 lines follow it, which are "
       "not read\r\n"
       "vold_krt: Options.txt: the file holds no parameter lines (lines beginning with \">\"), "
       "and 16 are needed\r\n"},
  };
  test::TempDir dir;
  // The image is the same for all cases; a run whose parameters are refused ends before it
  // mentions reading it.
  test::WriteBytes(dir.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(40, 20)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    test::WriteBytes(dir.Path("Options.txt"), c.bytes);
    // With no arguments the tool takes its default file names, which is why the files carry
    // exactly these names.
    test::RunResult result = test::RunInProcess(dir.path, {});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.status, c.output == written ? 0 : 1);
  }
  // The warning is about the file, not about a parameter line.
  Outcome outcome = Read(sample + "\x1Alost");
  ASSERT_EQ(outcome.diagnostics.size(), 1u);
  EXPECT_EQ(outcome.diagnostics[0].parameter, 0u);
}

// UTF-8 text as UTF-16 code units, in little-endian or big-endian order.
std::string Utf16Of(const std::string& utf8, bool big_endian) {
  // The input must be valid UTF-8, since nothing here checks it.
  std::vector<unsigned> units;
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // The first byte gives the length, and the mask drops its length bits: 0x1F for two bytes,
    // 0x0F for three and 0x07 for four. Each further byte then adds six bits.
    unsigned long code = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      // Code points from 0x10000 up take a surrogate pair. For 0x1F4E1 the remainder is 0xF4E1;
      // its upper bits, 0x3D, give 0xD83D and its lower ten, 0xE1, give 0xDCE1.
      units.push_back(0xD800 + static_cast<unsigned>((code - 0x10000) >> 10));
      units.push_back(0xDC00 + static_cast<unsigned>((code - 0x10000) & 0x3FF));
    } else {
      units.push_back(static_cast<unsigned>(code));
    }
  }
  std::string bytes;
  for (unsigned unit : units) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // The braces build a string of exactly two bytes, so the zero byte of an ASCII character is
    // kept.
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// What a read gives, but the name of the file, which differs from read to
// read.
Outcome Unnamed(Outcome outcome) {
  // This drops the first line of output, which holds the name, and relies on that line being
  // there.
  outcome.output.erase(0, outcome.output.find("\r\n") + 2);
  for (Diagnostic& diagnostic : outcome.diagnostics) diagnostic.file.clear();
  return outcome;
}

// Windows PowerShell's ">" and Notepad's "Unicode" save UTF-16: such a
// file reads exactly as the same text saved as UTF-8, warnings, line
// numbers and all.
TEST(ReadParameters, ReadsUtf16AsTheSameTextInUtf8) {
  std::vector<std::string> values = Defaults();
  values[0] = "n0callxy";               // a warning, on line 3
  values[11] = "H\xC3\x89L\xC3\x88NE";  // UTF-8, shown as written
  values[12] =
      "\xE2\x82\xAC"
      "5";  // a character of three bytes
  const std::string text = "Parameters \xF0\x9F\x93\xA1\n\n" + FileOf(values, "\r\n");
  // The UTF-8 text has to be accepted and has to give a warning, or the comparisons below would
  // show little.
  ASSERT_TRUE(Read(text).go_on);
  ASSERT_NE(Read(text).errors, "");
  // Without a mark only where it is plain: a 0 in every second byte of
  // text in ASCII or Latin-1.
  values[12] = "BEACON";
  const std::string latin = "Parameters\r\n" + FileOf(values, "\n");
  std::string big;
  // The parameter lines come after 20000 others, so the warning on the first of them also shows
  // whether lines are still counted right that far into the file. The two-byte and four-byte
  // characters are there to be met wherever a buffer ends.
  for (int i = 0; i < 20000; ++i)
    big += "comment \xC3\xA9\xF0\x9F\x93\xA1 " + std::to_string(i) + "\r\n";
  big += FileOf(values);
  const std::pair<std::string, std::string> files[] = {
      {"\xFF\xFE" + Utf16Of(text, false), text},
      {"\xFE\xFF" + Utf16Of(text, true), text},
      {Utf16Of(latin, false), latin},
      {"\xFF\xFE" + Utf16Of(FileOf(Defaults(), "\n"), false), FileOf(Defaults(), "\n")},
      // More than the reader's buffer holds, decoded as it is read.
      {"\xFF\xFE" + Utf16Of(big, false), big},
  };
  // Also where the file comes a byte or three at a time, as through a pipe.
  for (size_t longest_read : {size_t{0}, size_t{1}, size_t{3}}) {
    for (const auto& [utf16, utf8] : files) {
      SCOPED_TRACE(utf8.substr(0, 40) + ", reads of at most " + std::to_string(longest_read));
      // The UTF-8 text is read before the reads are shortened, and with the listing shown so that
      // it is compared as well.
      const Outcome same = Unnamed(Read(utf8, true));
      memory_files::ShortenReadsTo(longest_read);
      Outcome outcome = Unnamed(Read(utf16, true));
      // Without this the limit would still hold when the next UTF-8 text is read.
      memory_files::ClearFailures();
      EXPECT_EQ(outcome.go_on, same.go_on);
      EXPECT_EQ(outcome.parameters, same.parameters);
      EXPECT_EQ(outcome.output, same.output);
      EXPECT_EQ(outcome.errors, same.errors);
      EXPECT_EQ(outcome.diagnostics, same.diagnostics);
    }
  }
}

// What PowerShell's ">" writes: UTF-16, little-endian, with its mark. The
// run writes the same image as from the file in UTF-8, and the check shows
// the same.
TEST(ReadParameters, ReadsAUtf16ParameterFileAsTheSameFileInUtf8) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  test::WriteBytes(dir.Path("VoldPack.hex"), test::JoinLines(test::MakeImageLines(40, 20)));
  std::string utf16 = "\xFF\xFE";
  // Adding a zero byte after each character makes UTF-16 only because the sample is plain ASCII.
  for (char c : test::SampleParameterFile()) utf16 += std::string{c, '\0'};
  test::WriteBytes(dir.Path("p16.txt"), utf16);
  // The test stops here on failure, because from8.hex is what the other image is compared with.
  ASSERT_EQ(test::RunInProcess(dir.path, {"Options.txt", "VoldPack.hex", "from8.hex"}).status, 0);
  test::RunResult run = test::RunInProcess(dir.path, {"p16.txt", "VoldPack.hex", "from16.hex"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(test::ReadBytes(dir.Path("from16.hex")), test::ReadBytes(dir.Path("from8.hex")));
  // The check prints the file's name, so it is replaced before comparing. The loop ends because
  // the new name does not contain the old one.
  auto renamed = [](std::string text) {
    for (size_t at; (at = text.find("p16.txt")) != std::string::npos;)
      text.replace(at, 7, "Options.txt");
    return text;
  };
  test::RunResult check8 = test::RunInProcess(dir.path, {"--check", "Options.txt"});
  test::RunResult check16 = test::RunInProcess(dir.path, {"--check", "p16.txt"});
  EXPECT_EQ(renamed(check16.output), check8.output);
  EXPECT_EQ(check16.status, check8.status);
}

TEST(ReadParameters, RefusesCodeUnitsThatAreNotValidUtf16OnTheirLine) {
  const std::string text = FileOf(Defaults());
  std::string lone_low = "\xFF\xFE" + Utf16Of(text, false);
  lone_low.insert(2 + 2 * (text.find("\r\n>") + 4), std::string("\x00\xDC", 2));  // line 2
  std::string lone_high = "\xFE\xFF" + Utf16Of(text, true);
  // Four bytes from the end is just before the last CR and LF, so the high surrogate 0xD800 is
  // followed by a CR instead of its other half.
  lone_high.insert(lone_high.size() - 4, std::string("\xD8\x00", 2));  // line 16
  std::string odd = "\xFF\xFE" + Utf16Of(text, false) + "x";           // line 17
  const std::pair<std::string, size_t> cases[] = {{lone_low, 2}, {lone_high, 16}, {odd, 17}};
  for (const auto& [bytes, line] : cases) {
    SCOPED_TRACE(line);
    Outcome outcome = Read(bytes);
    EXPECT_FALSE(outcome.go_on);
    EXPECT_EQ(Unnamed(outcome).output, "** ERROR: Wrong parameters\r\n");
    EXPECT_EQ(outcome.errors, "p.txt:" + std::to_string(line) +
                                  ": error: the file is UTF-16 text, and this line holds code "
                                  "units that are not valid UTF-16\r\n");
  }
}

TEST(ReadParameters, GivesTheSystemsReasonForAFileItCannotOpen) {
  test::TempDir dir;
  // A directory is a name that exists but cannot be read as a file. The output is the same for
  // both cases, and only the errors tell them apart.
  const std::pair<std::string, std::string> cases[] = {
      {dir.Path("missing.txt"), "No such file or directory"},
      {dir.path, "Is a directory"},
  };
  for (const auto& [name, reason] : cases) {
    RunState state;
    state.ParameterFileName = name;
    test::CapturedOutput captured;
    ReadParameters(state);
    EXPECT_EQ(captured.output, "** ERROR: No Input file \"" + name + "\" found\r\n");
    EXPECT_EQ(captured.errors, "vold_krt: " + name + ": " + reason + "\r\n");
  }
}

}  // namespace
}  // namespace vold
