#include "params/parameter_reader.h"

#include <gtest/gtest.h>

#include "run/messages.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using Bytes10 = std::array<uint8_t, 10>;

Bytes10 Array10(const std::string& text) {
  Bytes10 bytes{};
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// Sixteen parameter lines, each ">" and its value, ending in CR LF.
std::string FileOf(std::vector<std::string> values, const std::string& line_end = "\r\n") {
  std::string text;
  for (const std::string& value : values) text += ">" + value + line_end;
  return text;
}

std::vector<std::string> Defaults() {
  return {"N0CALL", "9", "APZKRT", "0",    "1",      "2", "4", "0",
          "0",      "0", "30",     "HOME", "BEACON", "3", "1", "0"};
}

std::vector<std::string> With(size_t line, const std::string& value) {
  std::vector<std::string> values = Defaults();
  values[line - 1] = value;
  return values;
}

struct Outcome {
  ParameterSet parameters;
  bool go_on;
  std::string output;
};

Outcome Read(const std::string& bytes, bool show = false) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), bytes);
  RunState state;
  state.ParameterFileName = dir.Path("Options.txt");
  state.ShowParameters = show;
  state.ContinueRun = true;
  Outcome outcome;
  CaptureConsole(&outcome.output);
  ReadParameters(state);
  CaptureConsole(nullptr);
  outcome.parameters = state.Parameters;
  outcome.go_on = state.ContinueRun;
  return outcome;
}

TEST(ReadParameters, FillsEveryFieldFromAGoodFile) {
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
      {With(13, ""), [](auto& p) { EXPECT_EQ(p.ObjectName, Bytes10{}); }},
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
  std::string file = " >x\r\n" + FileOf(Defaults()) + "\r\n>\x1A>ignored after end\r\n";
  // The ">" before Ctrl-Z makes 17 parameter lines; only what precedes
  // Ctrl-Z is read.
  Outcome outcome = Read(file);
  EXPECT_FALSE(outcome.go_on);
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
  seventeen.push_back("7");
  Outcome many = Read(FileOf(seventeen));
  EXPECT_FALSE(many.go_on);
  EXPECT_EQ(many.parameters.Flags2, 3 + 64);
  EXPECT_EQ(many.parameters.SourceCall, "N0CALL");

  // So many extra lines that a narrow counter would wrap around to 17.
  std::string wrapped = FileOf(Defaults());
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
  state.ContinueRun = true;
  std::string output;
  CaptureConsole(&output);
  ReadParameters(state);
  CaptureConsole(nullptr);
  EXPECT_FALSE(state.ContinueRun);
  EXPECT_EQ(output, "** ERROR: No Input file \"/nonexistent/Options.txt\" found\r\n");
}

}  // namespace
}  // namespace vold
