#include "params/parameter_lines.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace vold {
namespace {

TEST(ParameterLines, SumsEndAtTheLastLineOfTheirField) {
  for (size_t number = 0; number <= kParameterLineCount + 1; ++number)
    EXPECT_EQ(EndsSum(number), number == 10 || number == 16) << number;
}

TEST(ParameterLines, LinesPastTheSixteenthSetNothing) {
  EXPECT_EQ(ParameterLineOf(0), nullptr);
  EXPECT_EQ(ParameterLineOf(kParameterLineCount + 1), nullptr);
  EXPECT_EQ(UseOf(kParameterLineCount + 1), ValueUse::kNothing);
  EXPECT_EQ(std::string(FieldOf(kParameterLineCount + 1)), "");
}

TEST(ParameterLines, OnlyTheLinesOfASummedFieldHaveAWeight) {
  for (const ParameterLine& line : kParameterLines) {
    bool summed = line.field == Field::kFlags || line.field == Field::kFlags2;
    EXPECT_EQ(line.weight != 0, summed) << line.label;
    EXPECT_NE(std::string(line.label), "") << line.label;
    // Labels are listed with commas between them ("Not yet given: ...").
    EXPECT_EQ(std::string(line.label).find(','), std::string::npos) << line.label;
  }
  EXPECT_EQ(kParameterLines[13].weight + kParameterLines[14].weight + kParameterLines[15].weight,
            1u + 64u + 128u);
}

TEST(ParameterLines, FindTheLinesOfEachFieldTogether) {
  // The line number at which the coming field must start. Four single lines take it from 1 to 5,
  // the six Flags lines to 11, three more single lines to 14 and the three Flags2 lines to 17, so
  // a gap, an overlap or a field out of line order would show.
  size_t next = 1;
  for (const ParameterField& field : kParameterFields) {
    std::span<const ParameterLine> lines = LinesOf(field.field);
    ASSERT_FALSE(lines.empty()) << field.field_name;
    // Comparing addresses means that LinesOf has to give a view into the table itself, not copies
    // of its lines.
    EXPECT_EQ(ParameterLineOf(next), &lines.front()) << field.field_name;
    next += lines.size();
    EXPECT_EQ(IsSummed(field.field), lines.size() > 1) << field.field_name;
  }
  EXPECT_EQ(next, kParameterLineCount + 1);
}

// The words are built from the table and the format's limits.
TEST(ParameterLines, SayWhatEachLineSetsAndWhatIsReadOfIt) {
  const std::pair<const char*, const char*> words[kParameterLineCount] = {
      {"Source call", "first 6 characters, padded with spaces"},
      {"Source SSID", "the digits at the end of the first 2 characters"},
      {"Destination call", "first 6 characters, padded with spaces"},
      {"Destination SSID", "the digits at the end of the first 2 characters"},
      {"Flags, line 1 of 6 (the six lines are summed)",
       "the digits at the end of the first 2 characters"},
      {"Flags, line 2 of 6", "as line 5, added to it"},
      {"Flags, line 3 of 6", "as line 5, added to it"},
      {"Flags, line 4 of 6", "as line 5, added to it"},
      {"Flags, line 5 of 6", "as line 5, added to it"},
      {"Flags, line 6 of 6", "as line 5, added to it; the sum wraps at 256"},
      {"Suspend time", "the digits at the end of the value; wraps at 256"},
      {"Message to call (9 characters at most)",
       "up to 9 characters; the rest of its 10 bytes are 0"},
      {"Object name (9 characters at most)", "up to 9 characters; the rest of its 10 bytes are 0"},
      {"Flags2: a digit weighted 1", "first character, a digit, weighted 1"},
      {"Flags2: a digit weighted 64", "first character, a digit, weighted 64"},
      {"Flags2: a digit weighted 128", "first character, a digit, weighted 128"},
  };
  for (size_t number = 1; number <= kParameterLineCount; ++number) {
    EXPECT_EQ(CommentOf(number), words[number - 1].first);
    EXPECT_EQ(RuleOf(number), words[number - 1].second);
  }
  EXPECT_EQ(CommentOf(kParameterLineCount + 1), "");
  EXPECT_EQ(RuleOf(kParameterLineCount + 1), "");
}

TEST(ParameterFields, FindEachFieldByItsName) {
  for (const ParameterField& field : kParameterFields) {
    ASSERT_NE(FieldNamed(field.field_name), nullptr) << field.field_name;
    EXPECT_EQ(FieldNamed(field.field_name)->field, field.field);
    // Here too the entry of the table itself must come back, not an equal copy of it.
    EXPECT_EQ(&FieldInfoOf(field.field), &field);
  }
  // Names are matched with their case, and a name that is not found gives a null pointer.
  EXPECT_EQ(FieldNamed("sourcecall"), nullptr);
  EXPECT_EQ(FieldNamed(""), nullptr);
  EXPECT_EQ(std::string(FieldOf(1)), "SourceCall");
  EXPECT_EQ(std::string(FieldOf(16)), "Flags2");
}

// Each field is read and set as the bytes the image holds, through the
// one member the table names.
TEST(ParameterFields, ReadAndSetEachFieldAsItsBytes) {
  // MessageToCall needs the explicit length of 10, because a plain literal would end at its first
  // zero byte.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"SourceCall", "N0CALL"},
      {"SourceSsid", "\x09"},
      {"DestinationCall", "AB    "},
      {"DestinationSsid", "\xFF"},
      {"Flags", "\x05"},
      {"SuspendTime", "\x1E"},
      {"MessageToCall", std::string("HOME\0\0\0\0\0\0", 10)},
      {"ObjectName", "BEACON XY\x01"},
      {"Flags2", "\xD7"},
  };
  // One set takes all the values in turn, so that the comparison after the loop also shows whether
  // setting one field disturbed another.
  ParameterSet p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParameterField* field = FieldNamed(c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FieldSize(field->field), c.bytes.size());
    EXPECT_TRUE(SetFieldBytes(p, field->field, c.bytes));
    EXPECT_EQ(FieldBytes(p, field->field), c.bytes);
    // Too few or too many bytes change nothing.
    EXPECT_FALSE(SetFieldBytes(p, field->field, c.bytes.substr(1)));
    EXPECT_FALSE(SetFieldBytes(p, field->field, c.bytes + "x"));
    // For the one-byte fields the shortened value is the empty string, so that is refused as well.
    EXPECT_EQ(FieldBytes(p, field->field), c.bytes);
  }
  // Each went to its own member.
  ParameterSet expected;
  expected.SourceCall = "N0CALL";
  expected.SourceSsid = 9;
  expected.DestinationCall = "AB    ";
  expected.DestinationSsid = 255;
  expected.Flags = 5;
  expected.SuspendTime = 30;
  // The six bytes not listed are zero, as in the value that was set.
  expected.MessageToCall = {'H', 'O', 'M', 'E'};
  expected.ObjectName = {'B', 'E', 'A', 'C', 'O', 'N', ' ', 'X', 'Y', 1};
  expected.Flags2 = 215;
  EXPECT_TRUE(p == expected);
  // A call never set holds no bytes.
  EXPECT_EQ(FieldBytes(ParameterSet{}, Field::kSourceCall), "");
}

}  // namespace
}  // namespace vold
