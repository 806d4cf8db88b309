#include "params/parameter_listing.h"

#include <gtest/gtest.h>

#include "params/parameter_reader.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using namespace std::string_literals;

std::string ListingOf(const ParameterSet& parameters) {
  std::string output;
  CaptureConsole(&output);
  ListParameters(parameters);
  CaptureConsole(nullptr);
  return output;
}

TEST(ListParameters, PrintsSevenLabelledLinesWithRawArrays) {
  ParameterSet p;
  p.SuspendTime = 30;
  p.Flags = 7;
  p.Flags2 = 195;
  p.SourceCall = "N0CALL";
  p.SourceSsid = 9;
  p.DestinationCall = "AB    ";
  p.DestinationSsid = 0;
  p.MessageToCall = {'H', 'E', 'L', 'L', 'O', ' ', 'W', 'O', 'R', 0};
  p.ObjectName = {'H', 'O', 'M', 'E', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ListingOf(p),
            "SuspendTime=     30\r\n"
            "Flags=           7\r\n"
            "Flags2=          195\r\n"
            "SourceCall=      N0CALL-9\r\n"
            "DestinationCall= AB    -0\r\n"
            "MessageToCall=   HELLO WOR\0\r\n"
            "ObjectName=      HOME\0\0\0\0\0\0\r\n"s);
}

TEST(ListParameters, FollowsAWrongCountWithUnsetFieldsAsNothingOrZero) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("p.txt"), ">ab\r\n>3\r\n");
  RunState state;
  state.ParameterFileName = dir.Path("p.txt");
  state.ShowParameters = true;
  std::string output;
  CaptureConsole(&output);
  ReadParameters(state);
  CaptureConsole(nullptr);
  std::string zeros(10, '\0');
  EXPECT_EQ(output, "Reading configuration file " + state.ParameterFileName +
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

}  // namespace
}  // namespace vold
