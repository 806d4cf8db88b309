/*
 * Checks the printed listing of a parameter set and the comparison that tells which of its lines
 * differ between two sets. The listing has seven lines for nine fields, because each call shares a
 * line with its SSID. It is tested directly on a sample set and also at the end of a read that
 * failed, where some fields were never set.
 */
#include "params/parameter_listing.h"

#include <gtest/gtest.h>

#include "params/parameter_reader.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using namespace std::string_literals;

std::string ListingOf(const ParameterSet& parameters) {
  test::CapturedOutput captured;
  // The capture has to exist before this call, and its text is copied out before it goes out of
  // scope.
  ListParameters(parameters, StandardOutput());
  return captured.output;
}

TEST(ListParameters, PrintsSevenLabelledLinesWithRawArrays) {
  // The s suffix gives the literal its full length; without it the text would end at the first
  // zero byte of MessageToCall. Both text arrays are printed with all ten bytes, zeros included.
  EXPECT_EQ(ListingOf(test::SampleParameters()),
            "SuspendTime=     30\r\n"
            "Flags=           5\r\n"
            "Flags2=          195\r\n"
            "SourceCall=      N0CALL-9\r\n"
            "DestinationCall= AB    -15\r\n"
            "MessageToCall=   HOME\0\0\0\0\0\0\r\n"
            "ObjectName=      BEACON XY\0\r\n"s);
}

TEST(ListParameters, FollowsAWrongCountWithUnsetFieldsAsNothingOrZero) {
  test::TempDir dir;
  // Two parameter lines instead of sixteen set only the source call, padded to "AB    ", and its
  // SSID, 3. The destination call stays an empty string, so its listing line is just "-0".
  test::WriteBytes(dir.Path("p.txt"), ">ab\r\n>3\r\n");
  RunState state;
  state.ParameterFileName = dir.Path("p.txt");
  state.ShowParameters = true;
  test::CapturedOutput captured;
  ReadParameters(state);
  std::string zeros(10, '\0');
  EXPECT_EQ(captured.output, "Reading configuration file " + state.ParameterFileName +
                                 "...\r\n"
                                 "** ERROR: Wrong parameters\r\n"
                                 "SuspendTime=     0\r\n"
                                 "Flags=           0\r\n"
                                 "Flags2=          0\r\n"
                                 "SourceCall=      AB    -3\r\n"
                                 "DestinationCall= -0\r\n"
                                 "MessageToCall=   " +
                                 zeros +
                                 "\r\n"
                                 "ObjectName=      " +
                                 zeros + "\r\n");
}

// Each change of one field marks the listing line that shows it, and that
// line alone; equal values mark none.
TEST(ListedValuesThatDiffer, MarksTheLineOfEachFieldThatDiffers) {
  const ParameterSet base = test::SampleParameters();
  struct Case {
    void (*change)(ParameterSet&);
    size_t line;
  };
  // The number is the index of the listing line, from 0 to 6. The changes also reach bytes that
  // are easy to miss: index 5 of the destination call is a padding space, and index 9 of the
  // message is a zero behind the text.
  const Case cases[] = {
      {[](ParameterSet& p) { p.SuspendTime++; }, 0},
      {[](ParameterSet& p) { p.Flags++; }, 1},
      {[](ParameterSet& p) { p.Flags2++; }, 2},
      {[](ParameterSet& p) { p.SourceCall[0] = 'X'; }, 3},
      {[](ParameterSet& p) { p.SourceSsid++; }, 3},
      {[](ParameterSet& p) { p.DestinationCall[5] = 'Q'; }, 4},
      {[](ParameterSet& p) { p.DestinationSsid = 0; }, 4},
      {[](ParameterSet& p) { p.MessageToCall[9] = 'Z'; }, 5},
      {[](ParameterSet& p) { p.ObjectName[0] = 0; }, 6},
  };
  EXPECT_EQ(ListedValuesThatDiffer(base, base), (std::array<bool, kListingLineCount>{}));
  for (const Case& c : cases) {
    ParameterSet changed = base;
    c.change(changed);
    std::array<bool, kListingLineCount> expected{};
    expected[c.line] = true;
    // The comparison is made both ways round, since the order of the two sets must not matter.
    EXPECT_EQ(ListedValuesThatDiffer(base, changed), expected) << "line " << c.line;
    EXPECT_EQ(ListedValuesThatDiffer(changed, base), expected) << "line " << c.line;
  }
}

}  // namespace
}  // namespace vold
