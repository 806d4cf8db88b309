/*
 * Checks that the text made from a parameter set reads back as that same set, and that a set no
 * file can express gets a reason instead. Sets are built in memory, turned into text by
 * ParameterFileText and handed to the reader through ReadText, so writer and reader are held to
 * one format. UnwritableReason draws the border: an empty answer goes with sets that must survive
 * the round trip, and another answer names the field and the rule it breaks.
 */
#include "params/parameter_writer.h"

#include <gtest/gtest.h>

#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

// Bytes after the text stay 0, and text longer than the array is cut without a sign. The cast
// keeps a char such as \xE9 as 0xE9 even where char is signed.
TextBytes Bytes(const std::string& text) {
  TextBytes bytes{};
  for (size_t i = 0; i < text.size() && i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// Calls are stored as given, without padding, so a short one must bring its own blanks to reach
// six characters, as "AB    " does.
ParameterSet Set(const std::string& source_call, uint8_t source_ssid,
                 const std::string& destination_call, uint8_t destination_ssid, uint8_t flags,
                 uint8_t suspend_time, const std::string& message, const std::string& object,
                 uint8_t flags2) {
  ParameterSet p;
  p.SourceCall = source_call;
  p.SourceSsid = source_ssid;
  p.DestinationCall = destination_call;
  p.DestinationSsid = destination_ssid;
  p.Flags = flags;
  p.SuspendTime = suspend_time;
  p.MessageToCall = Bytes(message);
  p.ObjectName = Bytes(object);
  p.Flags2 = flags2;
  return p;
}

// Flags 7 is 1 + 2 + 4, written over six lines as 1, 2, 4, 0, 0, 0. Flags2 67 is 64 + 3, written
// as 3, 1, 0: the low six bits, then bits 64 and 128.
ParameterSet Sample() {
  return Set("N0CALL", 9, "APZKRT", 0, 7, 30, "HOME", "BEACON", 67);
}

test::ReadOutcome ReadText(const std::string& text) {
  return test::ReadParameterBytes(text);
}

TEST(ParameterFileText, WritesCommentedCrLfLinesInTheStyleOfTheExample) {
  std::string text = ParameterFileText(Sample());
  std::vector<std::string> lines = test::SplitCrLf(text);
  // Three lines come first, then a comment line and a value line for each parameter. The loops
  // below index by this layout, so a wrong count must stop the test here.
  ASSERT_EQ(lines.size(), 3u + 2 * kParameterLineCount);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  for (size_t i = 3; i < lines.size(); i += 2) {
    // A comment line may hold '>' but not as its first visible character. A blank line gives npos
    // on both sides and fails too.
    EXPECT_NE(lines[i].find_first_not_of(" \t"), lines[i].find('>')) << lines[i];
    EXPECT_EQ(lines[i + 1][0], '>');
  }
  EXPECT_EQ(lines[3], "Source call");
  EXPECT_EQ(lines[4], ">N0CALL");
  std::vector<std::string> values;
  for (size_t i = 4; i < lines.size(); i += 2) values.push_back(lines[i].substr(1));
  // The example file's own values come back as it writes them.
  EXPECT_EQ(values, (std::vector<std::string>{"N0CALL", "9", "APZKRT", "0", "1", "2", "4", "0", "0",
                                              "0", "30", "HOME", "BEACON", "3", "1", "0"}));
}

TEST(ParameterFileText, ReadsBackAsTheSameParameterSetWithoutAWarning) {
  // The edges of what can be written: SSID 99, nine-character texts, and Flags2 201, whose low six
  // bits give the highest value, 9. In ">>X   " only the first '>' of the written line is the
  // marker.
  const ParameterSet cases[] = {
      Sample(),
      Set("AB    ", 99, "A B C ", 15, 255, 255, "HELLO WOR", "Z", 9),
      Set(">>X   ", 1, "-1    ", 2, 64, 128, "A  B", ">", 64 + 128 + 9),
      Set("N0CALL", 10, "APZKRT", 0, 63, 1, "123456789", "@#$%^&*()", 128),
      Set("N0CALL", 10, "APZKRT", 0, 192, 1, "\"Q\"", "X", 192),
  };
  for (const ParameterSet& p : cases) {
    SCOPED_TRACE(ParameterFileText(p));
    ASSERT_EQ(UnwritableReason(p), "");
    test::ReadOutcome back = ReadText(ParameterFileText(p));
    EXPECT_TRUE(back.go_on);
    EXPECT_EQ(back.parameters, p);
    EXPECT_EQ(test::WithoutRadioWarnings(back.errors), "");
  }
  // Blank calls come from empty lines, which the reader warns about.
  ParameterSet blank = Set("      ", 0, "      ", 0, 0, 0, "", "", 0);
  test::ReadOutcome back = ReadText(ParameterFileText(blank));
  EXPECT_EQ(back.parameters, blank);
  EXPECT_EQ(test::SplitCrLf(back.errors).size(), 2u);
  // Every Flags value comes back.
  for (unsigned flags = 0; flags < 256; ++flags) {
    // The counter is wider than Flags: a uint8_t would wrap from 255 to 0 and never end the loop.
    ParameterSet p = Sample();
    p.Flags = static_cast<uint8_t>(flags);
    EXPECT_EQ(ReadText(ParameterFileText(p)).parameters.Flags, flags);
  }
}

TEST(ParameterFileText, KeepsOddBytesThatTheReaderStoresAsTheyAre) {
  // The lower-case rule does not reach beyond ASCII letters, so 0xE9 passes, and a tab is accepted
  // inside a text.
  ParameterSet p = Set("A\tB\xE9  ", 1, "\x01XY   ", 2, 3, 4, "\x7F\xFFZ", "T\tU", 5);
  ASSERT_EQ(UnwritableReason(p), "");
  EXPECT_EQ(ReadText(ParameterFileText(p)).parameters, p);
}

TEST(UnwritableReason, NamesTheFieldNoParameterFileCanGive) {
  // Each case differs from the writable Sample by one change, so the reason can come only from
  // that change.
  auto with = [](auto change) {
    ParameterSet p = Sample();
    change(p);
    return p;
  };
  // Trailing blanks are refused in a message but allowed in a call, which has a fixed width.
  // "HO\0ME" is given with its length, since a plain literal would end at the 0 byte.
  const std::pair<ParameterSet, std::string> cases[] = {
      {with([](auto& p) { p.SourceCall = "n0call"; }),
       "SourceCall \"n0call\" holds a lower-case letter"},
      {with([](auto& p) { p.DestinationCall = " APZKR"; }),
       "DestinationCall \" APZKR\" begins with a blank"},
      {with([](auto& p) { p.SourceCall = "N0\r\nAB"; }),
       "SourceCall \"N0\\x0D\\x0AAB\" holds a line end or Ctrl-Z byte"},
      {with([](auto& p) { p.SourceCall = "N0CAL"; }), "SourceCall is not 6 characters long"},
      {with([](auto& p) { p.SourceSsid = 100; }), "SourceSsid is 100, more than 99"},
      {with([](auto& p) { p.DestinationSsid = 255; }), "DestinationSsid is 255, more than 99"},
      {with([](auto& p) { p.MessageToCall = Bytes(std::string("HO\0ME", 5)); }),
       "MessageToCall \"HO\\x00ME\" has a text byte after a 0 byte"},
      {with([](auto& p) { p.ObjectName = Bytes("ABCDEFGHIJ"); }),
       "ObjectName \"ABCDEFGHIJ\" has a 10th byte that is not 0"},
      {with([](auto& p) { p.ObjectName = Bytes("beacon"); }),
       "ObjectName \"beacon\" holds a lower-case letter"},
      // The first and the last lower-case letter: "a" would read back as
      // "A", another image.
      {with([](auto& p) { p.ObjectName = Bytes("a"); }),
       "ObjectName \"a\" holds a lower-case letter"},
      {with([](auto& p) { p.MessageToCall = Bytes("HOMEz"); }),
       "MessageToCall \"HOMEz\" holds a lower-case letter"},
      {with([](auto& p) { p.MessageToCall = Bytes(" HOME"); }),
       "MessageToCall \" HOME\" begins with a blank"},
      {with([](auto& p) { p.MessageToCall = Bytes("HOME "); }),
       "MessageToCall \"HOME \" ends with a blank"},
      {with([](auto& p) { p.ObjectName = Bytes("A\x1A"); }),
       "ObjectName \"A\\x1A\" holds a line end or Ctrl-Z byte"},
      {with([](auto& p) { p.Flags2 = 10; }),
       "Flags2 is 10, whose low six bits give 10, more than 9"},
      {with([](auto& p) { p.Flags2 = 0xFF; }),
       "Flags2 is 255, whose low six bits give 63, more than 9"},
  };
  for (const auto& [p, reason] : cases) EXPECT_EQ(UnwritableReason(p), reason);
}

}  // namespace
}  // namespace vold
