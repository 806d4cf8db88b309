#include "params/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vold {
namespace {

using Cells = std::vector<std::string>;

// The records of `lines` as "LINE: cell|cell|...", and the faults as
// "LINE! text".
std::vector<std::string> Shown(const std::vector<std::string>& lines) {
  CsvText csv = ReadCsv(lines);
  std::vector<std::string> shown;
  for (const CsvRecord& record : csv.records) {
    std::string line = std::to_string(record.line) + ":";
    for (size_t i = 0; i < record.cells.size(); ++i) line += (i == 0 ? " " : "|") + record.cells[i];
    shown.push_back(line);
  }
  for (const CsvFault& fault : csv.faults)
    shown.push_back(std::to_string(fault.line) + "! " + fault.text);
  return shown;
}

TEST(SeparatorOf, TakesTheFirstCommaSemicolonOrTabOutsideQuotes) {
  const std::pair<std::string, char> cases[] = {
      {"Target,SourceCall", ','},  {"Target;SourceCall", ';'}, {"Target\tSourceCall", '\t'},
      {"Target;Source,Call", ';'}, {"\"a,b\";c", ';'},         {"Target", ','},
      {"\"a;b\tc\"", ','},         {"x\t\"y,z\";w", '\t'}};
  for (const auto& [header, separator] : cases) EXPECT_EQ(SeparatorOf(header), separator) << header;
}

TEST(ReadCsv, ReadsTheVariantsSpreadsheetsSave) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // The three separators; the others are ordinary characters then.
      {{"a,b", "1,2;3"}, {"1: a|b", "2: 1|2;3"}},
      {{"a;b", "1;2,3"}, {"1: a|b", "2: 1|2,3"}},
      {{"a\tb", "1\t2,3"}, {"1: a|b", "2: 1|2,3"}},
      // One column: no separator in the header.
      {{"Target", "x.hex"}, {"1: Target", "2: x.hex"}},
      // Blanks around cells go, inside quotes they stay; tabs are blanks
      // unless they separate.
      {{" a , b ", "\t1\t,  \" 2 \"  "}, {"1: a|b", "2: 1| 2 "}},
      {{"a\tb", " 1 \t 2 "}, {"1: a|b", "2: 1|2"}},
      // A quoted cell holds the separator, "" and line breaks.
      {{"a,b", "\"x,y\",\"say \"\"hi\"\"\""}, {"1: a|b", "2: x,y|say \"hi\""}},
      {{"a,b", "\"one", "two\",3", "4,5"}, {"1: a|b", "2: one\ntwo|3", "4: 4|5"}},
      {{"a", "\"\"", "\"\"\"\""}, {"1: a", "2: ", "3: \""}},
      // A quote inside an unquoted cell is an ordinary character.
      {{"a,b", "x\"y,z\""}, {"1: a|b", "2: x\"y|z\""}},
      // Empty cells, at the end too.
      {{"a,b,c", ",,x", "x,,"}, {"1: a|b|c", "2: ||x", "3: x||"}},
      // Blank lines, and rows of empty cells, are no records.
      {{"", "a,b", "   ", "1,2", "\t", ",", " , ", "3,4", ""}, {"2: a|b", "4: 1|2", "8: 3|4"}},
      {{"a,b", "\"\",\"\""}, {"1: a|b", "2: |"}},
      // Faults: at the line the record begins on.
      {{"a,b", "\"open,2", "3,4"},
       {"1: a|b",
        "2! the quoted cell 1 of the row that begins here is not closed before the end of the "
        "file"}},
      {{"a,b", "1,\"x\"y", "3,4"},
       {"1: a|b", "3: 3|4",
        "2! cell 2 holds more after its closing quote; a quote inside a quoted cell is "
        "written \"\""}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& line : c.lines) joined += line + "\\n";
    EXPECT_EQ(Shown(c.lines), c.shown) << joined;
  }
}

TEST(CsvCell, QuotesOnlyWhatMustBeQuoted) {
  const std::pair<std::string, std::string> cases[] = {{"N0CALL", "N0CALL"},
                                                       {"", ""},
                                                       {"a b", "a b"},
                                                       {"a,b", "\"a,b\""},
                                                       {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                       {" lead", "\" lead\""},
                                                       {"trail ", "\"trail \""},
                                                       {"\tx", "\"\tx\""},
                                                       {"a\nb", "\"a\nb\""},
                                                       {"a\rb", "\"a\rb\""},
                                                       {"a;b", "a;b"},
                                                       {"\\x00", "\\x00"}};
  for (const auto& [cell, written] : cases) EXPECT_EQ(CsvCell(cell), written) << cell;
}

TEST(CsvRecordText, IsReadBackCellForCell) {
  const std::vector<Cells> records = {
      {"Target", "SourceCall", "ObjectName"},
      {"a.hex", " N0 ", "x,\"y\""},
      {"b.hex", "", "two\nlines"},
      {"c;d.hex", "\t", "\"\""},
  };
  std::string text;
  for (const Cells& cells : records) text += CsvRecordText(cells);
  EXPECT_EQ(text.substr(0, 30), "Target,SourceCall,ObjectName\r\n");
  // Split as the tool reads lines: at CR LF, and at the LF inside a cell.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
  }
  CsvText csv = ReadCsv(lines);
  ASSERT_TRUE(csv.faults.empty());
  ASSERT_EQ(csv.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(csv.records[i].cells, records[i]) << i;
}

}  // namespace
}  // namespace vold
