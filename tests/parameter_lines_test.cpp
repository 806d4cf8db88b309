#include "params/parameter_lines.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(line.weight != 0, summed) << line.comment;
    EXPECT_NE(std::string(line.label), "") << line.comment;
    EXPECT_NE(std::string(line.rule), "") << line.comment;
  }
  EXPECT_EQ(kParameterLines[13].weight + kParameterLines[14].weight + kParameterLines[15].weight,
            1u + 64u + 128u);
}

}  // namespace
}  // namespace vold
