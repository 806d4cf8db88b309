/*
 * Sends table files through the reader as bytes on disk and compares the rows, the printed text
 * and the diagnostics with what is expected. ReadTableBytes does one such read in a directory of
 * its own, and RowDiagnostics uses it to put a single row under a complete header. Where the final
 * values matter, RowParameters then lays a row over a set of defaults. The last two tests go the
 * other way: values are written as cells and must come back unchanged.
 */
#include "params/device_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "params/csv_text.h"
#include "test_support.h"

namespace vold {
namespace {

// Holds copies of what one read leaves behind, so a test can look at them after the directory,
// sink and capture of ReadTableBytes have gone out of scope.
struct TableOutcome {
  TableRead read = TableRead::kNotOpened;
  DeviceTable table;
  std::string output;
  std::vector<std::string> diagnostics;  // as printed
};

// What ReadTableFile makes of a table file "t.csv" holding `bytes`.
TableOutcome ReadTableBytes(const std::string& bytes) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("t.csv"), bytes);
  // The table is opened by its bare name from inside the directory, so diagnostics start with
  // "t.csv" and not with a path that differs from run to run.
  test::WorkingIn in(dir.path);
  TableOutcome outcome;
  DiagnosticSink sink;
  sink.keep = true;
  // The capture has to exist before the read, or the "Reading table" line would go past it.
  test::CapturedOutput captured;
  platform::FileIdentity identity;
  outcome.read = ReadTableFile(&sink, "t.csv", outcome.table, identity);
  outcome.output = captured.output;
  for (const Diagnostic& diagnostic : sink.kept)
    outcome.diagnostics.push_back(DiagnosticLine(diagnostic));
  return outcome;
}

// Gives each character one 16-bit unit after the byte order mark, so it takes ASCII only: "A"
// becomes 41 00 in little-endian and 00 41 in big-endian order.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // The braces matter: they make a string of these two characters. Parentheses would take the
  // first one as a count, and a count of '\0' gives an empty string.
  for (char c : ascii) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// Fills a text field from its start and leaves the rest zero, as the reader does with a short
// cell. The text must fit in the array.
TextBytes Bytes(const std::string& text) {
  TextBytes bytes{};
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

TEST(ReadTableFile, ReadsEveryVariantASpreadsheetSavesAlike) {
  const std::string plain =
      "Target,SourceCall,SourceSsid,ObjectName\r\nA.hex,DL1ABC,7,CLUB 7\r\nB.hex,dl1abc,8,Club "
      "8\r\n";
  // The variants differ in byte order mark, encoding, line ends, a missing last line end,
  // separator, blanks, quotes and the spelling of the header names. In the last one the suffixes
  // -7 and -8 agree with the SSID column, so they are no conflict. Its \\x20 reaches the reader as
  // an escape of exactly two digits, so Club\x208 is "Club", a blank and "8"; the escapes in the
  // other name are already resolved by the compiler.
  const std::string variants[] = {
      plain,
      "\xEF\xBB\xBF" + plain,
      Utf16(plain, false),
      Utf16(plain, true),
      "Target,SourceCall,SourceSsid,ObjectName\nA.hex,DL1ABC,7,CLUB 7\nB.hex,dl1abc,8,Club 8",
      "Target,SourceCall,SourceSsid,ObjectName\rA.hex,DL1ABC,7,CLUB 7\rB.hex,dl1abc,8,Club 8\r",
      "Target;SourceCall;SourceSsid;ObjectName\nA.hex;DL1ABC;7;CLUB 7\nB.hex;dl1abc;8;Club 8\n",
      "Target\tSourceCall\tSourceSsid\tObjectName\nA.hex\tDL1ABC\t7\tCLUB 7\n"
      "B.hex\tdl1abc\t8\tClub 8\n",
      "\r\n target , source_call ,SOURCE SSID, objectname\r\n\r\n  A.hex , DL1ABC,7 ,CLUB 7 \r\n"
      "   \r\n,,,\r\n\"B.hex\",\"dl1abc\",\"8\",\"Club 8\"\r\n\r\n",
      "Target,SourceCall,SourceSsid,ObjectName\r\nA.hex,DL1ABC-7,7,\"CLUB\x20\x37\"\r\n"
      "B.hex,dl1abc-8,8,Club\\x208\r\n",
  };
  for (const std::string& bytes : variants) {
    TableOutcome outcome = ReadTableBytes(bytes);
    ASSERT_EQ(outcome.read, TableRead::kGood) << bytes;
    EXPECT_EQ(outcome.output, "Reading table t.csv...\r\n");
    EXPECT_EQ(outcome.diagnostics, std::vector<std::string>{}) << bytes;
    // Target sets no flag here: it names the image and is not a parameter.
    FieldsGiven columns{};
    columns[size_t(Field::kSourceCall)] = columns[size_t(Field::kSourceSsid)] =
        columns[size_t(Field::kObjectName)] = true;
    EXPECT_EQ(outcome.table.columns, columns);
    ASSERT_EQ(outcome.table.rows.size(), 2u) << bytes;
    const DeviceRow& a = outcome.table.rows[0];
    const DeviceRow& b = outcome.table.rows[1];
    EXPECT_EQ(a.target, "A.hex");
    EXPECT_EQ(b.target, "B.hex");
    EXPECT_EQ(a.values.SourceCall, "DL1ABC");
    EXPECT_EQ(b.values.SourceCall, "DL1ABC");  // a call is upper-cased, a text is not
    EXPECT_EQ(a.values.SourceSsid, 7);
    EXPECT_EQ(b.values.SourceSsid, 8);
    EXPECT_EQ(a.values.ObjectName, Bytes("CLUB 7"));
    EXPECT_EQ(b.values.ObjectName, Bytes("Club 8"));
  }
}

TEST(ReadTableFile, GivesEveryColumnItsFieldAndTakesTheRestFromTheDefaults) {
  TableOutcome all = ReadTableBytes(
      "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
      "MessageToCall,ObjectName,Flags2\n"
      "x.hex,ab,1,apzkrt,2,199,255,\"0123456789\",\\x00\\x01 \\\\,215\n");
  ASSERT_EQ(all.read, TableRead::kGood);
  ASSERT_EQ(all.table.rows.size(), 1u);
  ParameterSet expected;
  // A call is upper-cased and filled up with blanks to six characters, so "ab" is stored with four
  // blanks after it.
  expected.SourceCall = "AB    ";
  expected.SourceSsid = 1;
  expected.DestinationCall = "APZKRT";
  expected.DestinationSsid = 2;
  expected.Flags = 199;
  expected.SuspendTime = 255;
  expected.MessageToCall = Bytes("0123456789");
  // The length has to be given, because the text begins with a zero byte and would otherwise end
  // there. The cell's two hex escapes, the blank and the doubled backslash make four bytes.
  expected.ObjectName = Bytes(std::string("\0\1 \\", 4));
  expected.Flags2 = 215;
  // Every field has a column here, so nothing of the defaults may show in the result.
  EXPECT_EQ(RowParameters(all.table, all.table.rows[0], test::SampleParameters()), expected);
  EXPECT_EQ(FieldsWithoutColumn(all.table), std::vector<std::string>{});

  TableOutcome some = ReadTableBytes("Target,SourceSsid,MessageToCall\nx.hex,12,\n");
  ASSERT_EQ(some.read, TableRead::kGood);
  ParameterSet defaults = test::SampleParameters();
  ParameterSet row = defaults;
  row.SourceSsid = 12;
  row.MessageToCall = TextBytes{};  // present but empty: an empty text
  EXPECT_EQ(RowParameters(some.table, some.table.rows[0], defaults), row);
  // The fields come back in the order of the full header, without the two that the table gives.
  EXPECT_EQ(FieldsWithoutColumn(some.table),
            (std::vector<std::string>{"SourceCall", "DestinationCall", "DestinationSsid", "Flags",
                                      "SuspendTime", "ObjectName", "Flags2"}));
}

TEST(ReadTableFile, TakesTheSsidFromCallDashNUnlessAColumnGivesAnother) {
  // In the first row the suffix -0 and the column's 0 agree. In the second, \x2D is an escaped
  // dash: were it read as the start of a suffix, its SSID 1 would clash with the 5 in the column
  // and the read would fail.
  TableOutcome outcome = ReadTableBytes(
      "Target,SourceCall,DestinationCall,DestinationSsid\n"
      "a.hex,DL1ABC-7,APZKRT-0,0\n"
      "b.hex,\"DL1ABC-12\",AP\\x2D1,5\n");
  ASSERT_EQ(outcome.read, TableRead::kGood);
  ASSERT_EQ(outcome.table.rows.size(), 2u);
  EXPECT_EQ(outcome.table.rows[0].values.SourceCall, "DL1ABC");
  EXPECT_EQ(outcome.table.rows[0].values.SourceSsid, 7);
  EXPECT_EQ(outcome.table.rows[0].values.DestinationCall, "APZKRT");
  EXPECT_EQ(outcome.table.rows[1].values.SourceSsid, 12);
  // An escaped "-" is a byte of the call.
  EXPECT_EQ(outcome.table.rows[1].values.DestinationCall, "AP-1  ");
  // The column flags record only what the header names. The SSID from the suffix is in the row's
  // values although its flag stays false, so RowParameters cannot go by the flags alone.
  EXPECT_TRUE(outcome.table.columns[size_t(Field::kSourceCall)]);
  EXPECT_FALSE(outcome.table.columns[size_t(Field::kSourceSsid)]);
  // The row's parameters take that SSID, not the parameter file's.
  ParameterSet defaults;
  // 9 is neither row's SSID, so a suffix that got lost on the way would show up as a 9.
  defaults.SourceSsid = 9;
  EXPECT_EQ(RowParameters(outcome.table, outcome.table.rows[0], defaults).SourceSsid, 7);
  EXPECT_EQ(RowParameters(outcome.table, outcome.table.rows[1], defaults).SourceSsid, 12);
}

// The diagnostics of one row under a header with every column.
std::vector<std::string> RowDiagnostics(const std::string& row) {
  return ReadTableBytes(
             "Target,SourceCall,SourceSsid,DestinationCall,DestinationSsid,Flags,SuspendTime,"
             "MessageToCall,ObjectName,Flags2\n\n" +
             row + "\n")
      .diagnostics;
}

TEST(ReadTableFile, RefusesEveryKindOfBadCellAtTheLineItsRowBeginsOn) {
  // The unchanged row must give no diagnostics, so that what a case reports comes from the one
  // thing it changes.
  const std::string good = "x.hex,AB,1,CD,2,3,4,M,O,5";
  ASSERT_EQ(RowDiagnostics(good), std::vector<std::string>{});
  // Messages show a cell with its backslashes doubled, so \q appears as \\q. Lengths apply to the
  // decoded bytes: CD and five escapes make seven, one too many for a call. A comma at the end of
  // a row opens one more, empty cell, hence 11 cells.
  const std::pair<std::string, std::string> cases[] = {
      {",AB,1,CD,2,3,4,M,O,5", "Target \"\" is empty; each row names the image it writes"},
      {"x.hex,AB,600,CD,2,3,4,M,O,5",
       "SourceSsid \"600\" is more than 255: a cell gives one byte, 0 to 255, and does not wrap "
       "around"},
      {"x.hex,AB,1,CD,-2,3,4,M,O,5",
       "DestinationSsid \"-2\" is not a decimal number from 0 to 255"},
      {"x.hex,AB,1,CD,2,0x3,4,M,O,5", "Flags \"0x3\" is not a decimal number from 0 to 255"},
      {"x.hex,AB,1,CD,2,3,,M,O,5",
       "SuspendTime \"\" is empty, and a number from 0 to 255 is needed"},
      {"x.hex,AB,1,CD,2,3,4,M,O,2 1", "Flags2 \"2 1\" is not a decimal number from 0 to 255"},
      {"x.hex,ABCDEFG,1,CD,2,3,4,M,O,5", "SourceCall \"ABCDEFG\" is longer than 6 bytes"},
      {"x.hex,AB,1,CD\\x41\\x41\\x41\\x41\\x41,2,3,4,M,O,5",
       "DestinationCall \"CD\\\\x41\\\\x41\\\\x41\\\\x41\\\\x41\" is longer than 6 bytes"},
      {"x.hex,AB,1,CD,2,3,4,0123456789A,O,5",
       "MessageToCall \"0123456789A\" is longer than 10 bytes"},
      {"x.hex,AB,1,CD,2,3,4,M,\\q,5",
       "ObjectName \"\\\\q\" holds a backslash that is not \\\\ or \\xNN (NN two hex digits)"},
      {"x.hex,AB\\x4,1,CD,2,3,4,M,O,5",
       "SourceCall \"AB\\\\x4\" holds a backslash that is not \\\\ or \\xNN (NN two hex digits)"},
      {"x.hex,AB,1,CD,2,3,4,M\\,O,5",
       "MessageToCall \"M\\\\\" holds a backslash that is not \\\\ or \\xNN (NN two hex digits)"},
      {"x.hex,AB-7,1,CD,2,3,4,M,O,5", "SourceCall \"AB-7\" gives SSID 7, and SourceSsid gives 1"},
      {"x.hex,AB,1,CD,2,3,4,M,O", "the row has 9 cells, and the header names 10 columns"},
      {"x.hex,AB,1,CD,2,3,4,M,O,5,", "the row has 11 cells, and the header names 10 columns"},
      {"x.hex,\"AB\"C,1,CD,2,3,4,M,O,5",
       "cell 2 holds more after its closing quote; a quote inside a quoted cell is written \"\""},
  };
  // The whole list is compared, so a bad cell must give its one error and no further message.
  for (const auto& [row, text] : cases)
    EXPECT_EQ(RowDiagnostics(row), std::vector<std::string>{"t.csv:3: error: " + text}) << row;
  // Every bad cell of a row is reported.
  EXPECT_EQ(RowDiagnostics("x.hex,AB,256,CD,2,3,4,M,O,x"),
            (std::vector<std::string>{
                "t.csv:3: error: SourceSsid \"256\" is more than 255: a cell gives one byte, 0 to "
                "255, and does not wrap around",
                "t.csv:3: error: Flags2 \"x\" is not a decimal number from 0 to 255"}));
}

TEST(ReadTableFile, WarnsByTheParameterReadersRulesOfWhatAnAddressCarries) {
  // SSID 20 fits in the byte that a cell gives but not in four bits, so it is a warning where 256
  // is an error. The lower-case letters of the call draw no warning, as they are upper-cased.
  EXPECT_EQ(RowDiagnostics("x.hex,n0c@ll,20,AB,2,3,4,M,O,5"),
            (std::vector<std::string>{
                "t.csv:3: warning: SourceCall \"n0c@ll\" holds \"@\", which an AX.25 address "
                "cannot carry: it takes only A to Z and 0 to 9",
                "t.csv:3: warning: SourceSsid \"20\" is more than 15, the highest SSID that an "
                "AX.25 address holds in its four bits"}));
  // A warning leaves the result at kGood. With no SourceSsid column, the SSID 16 is reported under
  // SourceCall, the cell it came from.
  TableOutcome dash = ReadTableBytes("Target,SourceCall\nx.hex,DL1ABC-16\n");
  EXPECT_EQ(dash.read, TableRead::kGood);
  EXPECT_EQ(dash.diagnostics,
            std::vector<std::string>{"t.csv:2: warning: SourceCall \"DL1ABC-16\" gives an SSID "
                                     "that is more than 15, the highest SSID that an AX.25 "
                                     "address holds in its four bits"});
}

// Uses a sink of its own, because TableOutcome keeps just the printed lines and loses the
// parameter and blocks_use of each diagnostic. The empty Target is what makes the result
// kWithErrors; the other two are warnings.
TEST(ReadTableFile, NamesTheFieldOfEachCellsDiagnosticAndBlocksItsUse) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("t.csv"), "Target,SourceSsid,ObjectName,SourceCall\n,20,O,AB@\n");
  test::WorkingIn in(dir.path);
  DiagnosticSink sink;
  sink.keep = true;
  test::CapturedOutput captured;
  DeviceTable table;
  platform::FileIdentity identity;
  EXPECT_EQ(ReadTableFile(&sink, "t.csv", table, identity), TableRead::kWithErrors);
  // Target, then the SSID's line 2 and the call's line 1.
  std::vector<std::tuple<Severity, size_t, bool>> seen;
  for (const Diagnostic& d : sink.kept) seen.emplace_back(d.severity, d.parameter, d.blocks_use);
  EXPECT_EQ(seen, (std::vector<std::tuple<Severity, size_t, bool>>{{Severity::kError, 0, true},
                                                                   {Severity::kWarning, 1, true},
                                                                   {Severity::kWarning, 2, true}}));
}

TEST(ReadTableFile, RefusesBadHeadersAndEmptyTables) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"Target,SorceCall\nx.hex,AB\n",
       {"t.csv:1: error: column \"SorceCall\" is not a column of the table; did you mean "
        "\"SourceCall\"?"}},
      {"Target,Colour\nx.hex,AB\n",
       {"t.csv:1: error: column \"Colour\" is not a column of the table; the columns are Target, "
        "SourceCall, SourceSsid, DestinationCall, DestinationSsid, Flags, SuspendTime, "
        "MessageToCall, ObjectName, Flags2"}},
      {"Target,Source Call,source_call\nx.hex,AB,CD\n",
       {"t.csv:1: error: column \"source_call\" names SourceCall again, as column 2 does"}},
      {"Target,,Flags\nx.hex,,1\n", {"t.csv:1: error: column 2 has no name"}},
      {"SourceCall\nAB\n",
       {"t.csv:1: error: the header names no Target column, which gives the image each row "
        "writes"}},
      {"\n\nTarget,SourceCall\n\n", {"t.csv:3: error: the table has a header and no rows"}},
      {"", {"vold_krt: t.csv: the table is empty; its first line names the columns, Target first"}},
      {"\r\n \r\n",
       {"vold_krt: t.csv: the table is empty; its first line names the columns, "
        "Target first"}},
      // The other cells of a row under a bad header are still checked.
      {"Target,SorceCall,Flags\nx.hex,AB,300\n",
       {"t.csv:1: error: column \"SorceCall\" is not a column of the table; did you mean "
        "\"SourceCall\"?",
        "t.csv:2: error: Flags \"300\" is more than 255: a cell gives one byte, 0 to 255, and "
        "does not wrap around"}},
      {Utf16("Target\nx.hex\n", false) + std::string("\x00\xD8", 2) + std::string("\n\0", 2),
       {"t.csv:3: error: the file is UTF-16 text, and this line holds code units that are not "
        "valid UTF-16"}},
  };
  for (const auto& [bytes, diagnostics] : cases) {
    TableOutcome outcome = ReadTableBytes(bytes);
    // A file that opens but holds nothing counts as kWithErrors; kNotOpened is kept for a file
    // that could not be opened.
    EXPECT_EQ(outcome.read, TableRead::kWithErrors) << bytes;
    EXPECT_EQ(outcome.diagnostics, diagnostics) << bytes;
  }
  // The overlong line is the only row, yet no second message says that the table has no rows.
  EXPECT_EQ(ReadTableBytes("Target\n" + std::string(70000, 'x') + "\n").diagnostics,
            std::vector<std::string>{"t.csv:2: error: the line is longer than 65536 bytes"});
}

TEST(ReadTableFile, NotOpenedForAMissingFile) {
  test::TempDir dir;
  test::WorkingIn in(dir.path);
  DiagnosticSink sink;
  sink.keep = true;
  test::CapturedOutput captured;
  DeviceTable table;
  platform::FileIdentity identity;
  EXPECT_EQ(ReadTableFile(&sink, "none.csv", table, identity), TableRead::kNotOpened);
  // The "Reading table" line must not appear for a file that could not be opened.
  EXPECT_EQ(captured.output, "");
  ASSERT_EQ(sink.kept.size(), 1u);
  EXPECT_EQ(DiagnosticLine(sink.kept[0]), "vold_krt: none.csv: No such file or directory");
}

TEST(EncodeCell, EscapesWhatCannotStandAsTextAndDecodesBackToEveryByte) {
  // In a call, "a" is escaped because reading would upper-case it, and "-" because it could start
  // an SSID suffix. C3 A4 is a complete UTF-8 character and stays as it is, while the C3 at the
  // end lacks its second byte and is escaped.
  EXPECT_EQ(EncodeCell(std::string("N0\0a-\\\x7F\xC3\xA4\xC3", 10), true),
            "N0\\x00\\x61\\x2D\\\\\\x7F\xC3\xA4\\xC3");
  // In a text, lower-case letters and "-" stay plain, since reading leaves them alone; the tab and
  // the carriage return are still escaped.
  EXPECT_EQ(EncodeCell(std::string("Hi-x\t\xE2\x82\xAC\r", 9), false),
            "Hi-x\\x09\xE2\x82\xAC\\x0D");
  for (bool call : {true, false}) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::string bytes(1, static_cast<char>(byte));
      std::string cell = EncodeCell(bytes, call), decoded;
      ASSERT_TRUE(DecodeCell(cell, call, decoded)) << byte;
      EXPECT_EQ(decoded, bytes) << byte;
      // The cast keeps bytes from 128 up from comparing as negative numbers where char is signed.
      for (char c : cell) EXPECT_GE(static_cast<unsigned char>(c), 32) << byte;
    }
  }
  std::string decoded;
  // The plain "a" is upper-cased as part of a call, while escaped bytes are taken as given. Hex
  // digits may be of either case.
  EXPECT_TRUE(DecodeCell("a\\x4f\\x4F\\\\", true, decoded));
  EXPECT_EQ(decoded, "AOO\\");
  // The x itself must be lower-case, two hex digits must follow it, and a backslash cannot be the
  // last character.
  for (const char* bad : {"\\", "\\q", "\\x", "\\x4", "\\X41", "\\x4G", "ab\\"})
    EXPECT_FALSE(DecodeCell(bad, false, decoded)) << bad;
}

// Lines of a text as the tool reads them (CR LF ends a line here).
std::vector<std::string> CrLfLines(const std::string& text) {
  return test::SplitCrLf(text);
}

TEST(TableCells, AreReadBackAsTheSameValuesForAnyParameters) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run tests
  // the same 500 sets.
  std::mt19937 random(29);
  auto byte = [&] { return static_cast<char>(random() % 256); };
  std::string text = CsvRecordText(TableHeader());
  std::vector<ParameterSet> sets;
  for (int i = 0; i < 500; ++i) {
    ParameterSet p;
    // Calls get their full length, because reading pads shorter ones with blanks and they would no
    // longer compare equal. The "-", the blank and the "z" are in the choice because they are
    // characters that reading could change.
    for (TextLine* call : {&p.SourceCall, &p.DestinationCall}) {
      call->clear();
      // Mostly text a call holds, sometimes any byte.
      for (size_t k = 0; k < kCallLength; ++k)
        *call += random() % 3 == 0 ? byte() : "AB0-9 z"[random() % 7];
    }
    // Zero is drawn often because it also fills the space behind a short text, so it has to
    // survive in the middle of a text as well as at its end.
    for (TextBytes* bytes : {&p.MessageToCall, &p.ObjectName})
      for (uint8_t& b : *bytes) b = random() % 3 == 0 ? 0 : static_cast<uint8_t>(byte());
    p.SourceSsid = static_cast<uint8_t>(byte());
    p.DestinationSsid = static_cast<uint8_t>(byte());
    p.Flags = static_cast<uint8_t>(byte());
    p.SuspendTime = static_cast<uint8_t>(byte());
    p.Flags2 = static_cast<uint8_t>(byte());
    sets.push_back(p);
    text += CsvRecordText(TableCells("d" + std::to_string(i) + ".hex", p));
  }
  DeviceTable table;
  // Random SSIDs and call bytes bring warnings with them, so the test goes by the return value and
  // does not expect an empty sink.
  DiagnosticSink sink;
  sink.keep = true;
  test::CapturedOutput captured;
  // Line breaks never stand in a cell: they are escaped.
  ASSERT_TRUE(ReadDeviceTable("t.csv", CrLfLines(text), &sink, table));
  ASSERT_EQ(table.rows.size(), sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(table.rows[i].target, "d" + std::to_string(i) + ".hex");
    // The header names every field, so the empty defaults add nothing, and a cell that was lost
    // would show as a difference.
    EXPECT_EQ(RowParameters(table, table.rows[i], ParameterSet{}), sets[i]) << i;
  }
}

}  // namespace
}  // namespace vold
