/*
 * Splits lines of text into records of cells, and writes cells back in the same form. ReadCsv
 * settles the separator once, on the first line that is not blank, then calls ReadRecord where a
 * record begins. The two share the index `next`: ReadRecord moves it past the lines it used, on a
 * fault too, so the loop always goes forward and a bad record is set aside without ending the
 * reading.
 */
#include "params/csv_text.h"

namespace vold {
namespace {

constexpr char kQuote = '"';

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == '\t';
}

// Blanks around a cell: spaces, and tabs unless tabs separate the cells.
struct Blanks {
  char separator;
  bool operator()(char c) const { return c == ' ' || (c == '\t' && separator != '\t'); }
};

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Reads the record that begins on lines[next], leaving `next` at the line
// after it. False, with the fault, when it cannot be read.
bool ReadRecord(const std::vector<std::string>& lines, size_t& next, char separator,
                std::vector<std::string>& cells, bool& all_empty, std::string& fault) {
  const Blanks blank{separator};
  const std::string* line = &lines[next];
  size_t at = 0;
  all_empty = true;
  for (;;) {
    while (at < line->size() && blank((*line)[at])) ++at;
    std::string cell;
    if (at < line->size() && (*line)[at] == kQuote) {
      // Quotes count as content even with nothing between them, so a row that is just "" is kept,
      // while a row of bare separators is dropped.
      all_empty = false;
      ++at;
      for (;;) {
        if (at == line->size()) {  // a line break inside the quotes
          if (next + 1 == lines.size()) {
            // The search for the closing quote has used up all the lines, so ReadCsv stops after
            // this fault.
            next = lines.size();
            fault = "the quoted cell " + std::to_string(cells.size() + 1) +
                    " of the row that begins here is not closed before the end of the file";
            return false;
          }
          line = &lines[++next];
          at = 0;
          cell += '\n';
          continue;
        }
        char c = (*line)[at++];
        if (c != kQuote) {
          cell += c;
        } else if (at < line->size() && (*line)[at] == kQuote) {
          cell += kQuote;  // "" stands for one quote
          ++at;
        } else {
          break;
        }
      }
      while (at < line->size() && blank((*line)[at])) ++at;
      if (at < line->size() && (*line)[at] != separator) {
        ++next;
        fault = "cell " + std::to_string(cells.size() + 1) +
                " holds more after its closing quote; a quote inside a quoted cell is written "
                "\"\"";
        return false;
      }
    } else {
      size_t end = line->find(separator, at);
      if (end == std::string::npos) end = line->size();
      size_t last = end;
      while (last > at && blank((*line)[last - 1])) --last;
      cell = line->substr(at, last - at);
      if (!cell.empty()) all_empty = false;
      at = end;
    }
    cells.push_back(std::move(cell));
    // Tested before the separator is stepped over: "a," goes round again and gives a second, empty
    // cell, while "a" ends after one.
    if (at >= line->size()) break;
    ++at;  // the separator
  }
  ++next;
  return true;
}

}  // namespace

char SeparatorOf(std::string_view header) {
  // A doubled quote flips this twice and so leaves it as it was.
  bool quoted = false;
  for (char c : header) {
    if (c == kQuote) quoted = !quoted;
    if (!quoted && IsSeparator(c)) return c;
  }
  return ',';
}

CsvText ReadCsv(const std::vector<std::string>& lines) {
  CsvText text;
  bool header_seen = false;
  size_t next = 0;
  while (next < lines.size()) {
    if (IsBlankLine(lines[next])) {
      ++next;
      continue;
    }
    if (!header_seen) text.separator = SeparatorOf(lines[next]);
    header_seen = true;
    CsvRecord record;
    // Taken before ReadRecord moves `next`, which ends several lines further on when a quoted cell
    // holds line breaks.
    record.line = next + 1;
    bool all_empty = false;
    std::string fault;
    if (!ReadRecord(lines, next, text.separator, record.cells, all_empty, fault)) {
      text.faults.push_back({record.line, std::move(fault)});
    } else if (!all_empty) {
      text.records.push_back(std::move(record));
    }
  }
  return text;
}

std::string CsvCell(std::string_view cell) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Blanks at either end need quotes because ReadRecord trims bare ones. A quote inside is doubled
  // below: a"b is written "a""b".
  bool quote = cell.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!cell.empty() && (blank(cell.front()) || blank(cell.back())));
  if (!quote) return std::string(cell);
  std::string quoted(1, kQuote);
  for (char c : cell) {
    if (c == kQuote) quoted += kQuote;
    quoted += c;
  }
  return quoted + kQuote;
}

std::string CsvRecordText(const std::vector<std::string>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += ',';
    text += CsvCell(cells[i]);
  }
  return text + "\r\n";
}

}  // namespace vold
