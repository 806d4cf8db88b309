#include "web/page_devices.h"

#include <gtest/gtest.h>

#include "in_folder.h"
#include "params/parameter_lines.h"
#include "web/web_session.h"

namespace vold::web {
namespace {

using Cells = std::vector<std::string>;

ParameterSet Defaults() {
  ParameterSet values;
  SetFieldBytes(values, Field::kSourceCall, "N0CALL");
  SetFieldBytes(values, Field::kSourceSsid, std::string(1, '\x09'));
  SetFieldBytes(values, Field::kObjectName, std::string("HOME\0\0\0\0\0\0", 10));
  return values;
}

// The next device raises the last row's source SSID by one and names its
// image from the call and SSID; at 15 the SSID stays and there is no SSID
// left; without a last row the defaults make the row; a row that cannot be
// read is copied as it is.
TEST(PageDevices, TheNextDeviceTakesTheNextSsid) {
  const Cells header{"Target", "SourceCall", "SourceSsid", "ObjectName"};
  struct Case {
    Cells last;
    Cells next;
    bool no_ssid_left;
  };
  const Case cases[] = {
      {{"DL1ABC-7.hex", "DL1ABC", "7", "CLUB 7"}, {"DL1ABC-8.hex", "DL1ABC", "8", "CLUB 7"}, false},
      {{"a.hex", "dl1abc", "0", ""}, {"DL1ABC-1.hex", "DL1ABC", "1", ""}, false},
      {{"x.hex", "DL1ABC", "14", "C"}, {"DL1ABC-15.hex", "DL1ABC", "15", "C"}, false},
      {{"x.hex", "DL1ABC", "15", "C"}, {"DL1ABC-15.hex", "DL1ABC", "15", "C"}, true},
      {{}, {"N0CALL-9.hex", "N0CALL", "9", "HOME"}, false},
      {{"x.hex", "DL1ABC", "600", "C"}, {"x.hex", "DL1ABC", "600", "C"}, false},
  };
  for (const Case& c : cases) {
    bool no_ssid_left = !c.no_ssid_left;
    EXPECT_EQ(NextDevice(header, c.last, Defaults(), no_ssid_left), c.next) << c.last.size();
    EXPECT_EQ(no_ssid_left, c.no_ssid_left);
  }
  // Without an SSID column, the SSID stands after the call.
  bool no_ssid_left = true;
  EXPECT_EQ(NextDevice({"Target", "SourceCall"}, {}, Defaults(), no_ssid_left),
            (Cells{"N0CALL-9.hex", "N0CALL-9"}));
}

// The CSV is the one --table writes, and each row's line is where it
// begins, after a cell that holds a line break too.
TEST(PageDevices, TheTableIsTheCsvTheCommandLineReadsWithTheLineOfEachRow) {
  std::vector<size_t> row_lines;
  EXPECT_EQ(DevicesCsv({{"Target", "ObjectName"}, {"a.hex", "A\nB"}, {"b.hex", "C, D"}}, row_lines),
            "Target,ObjectName\r\na.hex,\"A\nB\"\r\nb.hex,\"C, D\"\r\n");
  EXPECT_EQ(row_lines, (std::vector<size_t>{2, 4}));
  EXPECT_EQ(TextLinesOf("a\r\nb\nc\rd"), (Cells{"a", "b", "c", "d"}));
}

using PageDevicesFile = test::InFolder;

// A table file's cells as written, its known columns named as the header
// writes them, and the records it cannot read said as the tool says them.
TEST_F(PageDevicesFile, ReadsTheCellsOfATableFile) {
  ASSERT_TRUE(
      StoreFile("t.csv", "\xEF\xBB\xBFtarget;source_ssid;Sorce\r\na.hex;7;x\r\nb.hex;\"8\n"));
  CsvCells records;
  std::vector<std::string> faults;
  ASSERT_TRUE(DevicesOfFile("t.csv", records, faults));
  EXPECT_EQ(records, (CsvCells{{"Target", "SourceSsid", "Sorce"}, {"a.hex", "7", "x"}}));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind("t.csv:3: error: ", 0), 0u) << faults[0];
  EXPECT_FALSE(DevicesOfFile("none.csv", records, faults));
  EXPECT_EQ(faults.size(), 1u);
}

}  // namespace
}  // namespace vold::web
