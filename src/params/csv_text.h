// CSV text as spreadsheets save it, read and written: the cells of each
// record, without a word about what the cells mean (device_table.h says
// that).
//
// Reading takes the lines of the file as the tool reads every text file
// (CR LF, LF and CR all end a line; run/text_files.h), already decoded from
// UTF-16 and without a UTF-8 byte order mark, and gives its records:
// - the separator is ',', ';' or a tab: the first of them outside quotes on
//   the first line that is not blank; a first line that holds none has one
//   column, and its records are read with ',';
// - a cell in double quotes may hold the separator, a quote written "" and
//   line breaks (the record then goes on over the next lines; a line break
//   inside it reads as one LF, whatever line end the file has);
// - blanks (spaces, and tabs where the tab does not separate) around a cell
//   are trimmed, but not inside quotes;
// - a blank line, and a line whose cells are all empty and unquoted (what a
//   spreadsheet saves for an empty row), is no record.
// A quote inside a cell that does not begin with one is an ordinary
// character. A record that cannot be read (a quoted cell that is never
// closed, text after a closing quote) is a fault at the line it begins on,
// and no record.
//
// Writing gives what reading takes back, cell for cell: a cell is quoted
// only when it holds a comma, a quote, a line break, or blanks at either
// end; records are separated by ',' and end in CR LF.
#ifndef VOLD_KRT_PARAMS_CSV_TEXT_H_
#define VOLD_KRT_PARAMS_CSV_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vold {

struct CsvRecord {
  size_t line = 0;  // the line it begins on, from 1
  std::vector<std::string> cells;
};

struct CsvFault {
  size_t line = 0;
  std::string text;
};

struct CsvText {
  char separator = ',';
  std::vector<CsvRecord> records;
  std::vector<CsvFault> faults;  // in the order of their lines
};

// The separator of a header line: ',', ';' or '\t', whichever comes first
// outside quotes; ',' when none does.
char SeparatorOf(std::string_view header);

// The records of `lines`, the file's lines in order (line 1 first).
CsvText ReadCsv(const std::vector<std::string>& lines);

// One cell as a CSV file holds it, quoted where it must be.
std::string CsvCell(std::string_view cell);
// The cells, each with CsvCell, separated by ',', ended by CR LF.
std::string CsvRecordText(const std::vector<std::string>& cells);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_CSV_TEXT_H_
