/*
 * Reads a table with one row for each image to write, and gives the parameters of each row; it
 * also makes the header and cells of such a table. A file goes through ReadTableLines, ReadCsv,
 * ReadHeader, which turns column names into field indexes, and ReadRow, which checks and stores
 * the cells. Errors go to the sink and clear a `good` flag, mostly without stopping, so that one
 * run shows as many as it can. RowParameters then lays a row over the defaults. In the other
 * direction EncodeCell escapes what DecodeCell and the call rules would otherwise change.
 */
#include "params/device_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "params/csv_text.h"
#include "params/parameter_warnings.h"
#include "params/text_helpers.h"
#include "run/text_files.h"
#include "run/utf16_text.h"

namespace vold {
namespace {

const char* NameOf(Field field) {
  return FieldInfoOf(field).field_name;
}

// The SSID that goes with a call: the field of the parameter line after the
// call's, as the reader's warnings take it.
Field SsidOf(Field call) {
  // The index is one past the span, which is still inside the table of parameter lines as long as
  // the SSID's line directly follows the last line of its call. Moving those lines apart would
  // pair a call with the wrong field.
  std::span<const ParameterLine> lines = LinesOf(call);
  return lines.data()[lines.size()].field;
}

Field FieldAt(size_t index) {
  // Indexes here are positions in kParameterFields, while ReadRow indexes its arrays and `given`
  // by the value of the Field. RowParameters uses one index for both, so kParameterFields has to
  // stay in Field order.
  return kParameterFields[index].field;
}

// Column names compare without regard to case, blanks or '_'.
std::string NormalName(std::string_view name) {
  // "Source_Ssid" and "source ssid" both become "sourcessid". The result is for comparing;
  // messages show the spelling of the table or of the file.
  std::string normal;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '_') continue;
    normal += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return normal;
}

// The known column names, Target first, as the header writes them.
std::vector<std::string> KnownColumns() {
  // Target stands at 0 and field i at i + 1; ReadHeader relies on this when it subtracts 1 to get
  // a column's index.
  std::vector<std::string> names{kTargetColumn};
  for (size_t i = 0; i < kFieldCount; ++i) names.push_back(NameOf(FieldAt(i)));
  return names;
}

// A column: -1 for Target, -2 for a column that is refused, else the
// field's index.
constexpr int kTargetIndex = -1;
constexpr int kRefusedIndex = -2;

// The columns the header names; `good` false after an error. The cells of
// a refused column are not read, so that the rows' other cells are still
// checked.
std::vector<int> ReadHeader(std::string_view name, const CsvRecord& header, DiagnosticSink* sink,
                            bool& good) {
  const std::vector<std::string> known = KnownColumns();
  std::vector<std::string> normal_known;
  for (const std::string& column : known) normal_known.push_back(NormalName(column));
  std::vector<int> columns;
  std::vector<size_t> named_at(known.size(), 0);  // the column that names it, from 1
  good = true;
  for (size_t c = 0; c < header.cells.size(); ++c) {
    const std::string& cell = header.cells[c];
    const std::string normal = NormalName(cell);
    size_t k = 0;
    while (k < known.size() && normal_known[k] != normal) ++k;
    // A cell of nothing but blanks and '_' counts as unnamed too, and so does the empty cell that
    // a separator at the end of the header line gives.
    if (normal.empty()) {
      ErrorAt(sink, name, header.line, "column " + std::to_string(c + 1) + " has no name");
      good = false;
    } else if (k == known.size()) {
      // The comparison is between normal names, so the loop below looks up which known column the
      // nearest one belongs to and shows that column's own spelling.
      std::string nearest = NearestName(normal, normal_known);
      std::string text = "column " + QuotedAsWritten(cell) + " is not a column of the table";
      for (size_t n = 0; n < known.size(); ++n)
        if (!nearest.empty() && normal_known[n] == nearest)
          text += "; did you mean " + Quoted(known[n]) + "?";
      if (nearest.empty()) {
        text += "; the columns are";
        for (size_t n = 0; n < known.size(); ++n) text += (n == 0 ? " " : ", ") + known[n];
      }
      ErrorAt(sink, name, header.line, text);
      good = false;
    } else if (named_at[k] != 0) {
      ErrorAt(sink, name, header.line,
              "column " + QuotedAsWritten(cell) + " names " + known[k] + " again, as column " +
                  std::to_string(named_at[k]) + " does");
      good = false;
    } else {
      named_at[k] = c + 1;
      // Position 0, Target, becomes kTargetIndex, and position 1 becomes field index 0.
      columns.push_back(static_cast<int>(k) - 1);
      continue;
    }
    // A refused column still takes its place, so that `columns` is as long as the header and
    // columns[c] goes with cell c of every row.
    columns.push_back(kRefusedIndex);
  }
  if (named_at[0] == 0) {
    ErrorAt(sink, name, header.line,
            std::string("the header names no ") + kTargetColumn +
                " column, which gives the image each row writes");
    good = false;
  }
  return columns;
}

// "SourceSsid \"600\" ": how an error or warning about a cell begins.
std::string CellShown(std::string_view column, std::string_view cell) {
  return std::string(column) + " " + QuotedAsWritten(cell) + " ";
}

bool AllDigits(std::string_view text) {
  // Signs, blanks and points are refused along with letters, and an empty text is not a number.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The number of a cell of digits, capped so that it cannot overflow.
size_t DigitsNumber(std::string_view digits) {
  size_t value = 0;
  // The cap is applied at each digit, so no step goes above 1000 * 10 + 9. "99999" runs 9, 99,
  // 999, 1000, 1000, which is still above the byte limit and is reported as too large.
  for (char c : digits) value = std::min<size_t>(value * 10 + static_cast<size_t>(c - '0'), 1000);
  return value;
}

// Why a number cell gives no byte; empty when it gives one.
std::string NumberFault(std::string_view cell) {
  const std::string limit = std::to_string(kByteLimit);
  // Asked first because AllDigits is false for an empty text too, and the message would then be
  // the wrong one.
  if (cell.empty()) return "is empty, and a number from 0 to " + limit + " is needed";
  if (!AllDigits(cell)) return "is not a decimal number from 0 to " + limit;
  if (DigitsNumber(cell) > kByteLimit)
    return "is more than " + limit + ": a cell gives one byte, 0 to " + limit +
           ", and does not wrap around";
  return "";
}

// A call cell "CALL-N": where the "-" stands, when the cell has that form
// (digits after a "-" that is not the first character, as written, not
// escaped).
size_t SsidDash(std::string_view cell) {
  // The last "-" counts: "CALL-7" gives 4, and "A-B-7" gives 3. "-7" has no call before the dash
  // and stays whole. "CALL-999" is split here, and ReadRow then refuses the number, while four
  // digits after the dash are taken as part of the call.
  size_t dash = cell.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::string_view::npos;
  std::string_view digits = cell.substr(dash + 1);
  return AllDigits(digits) && digits.size() <= 3 ? dash : std::string_view::npos;
}

// Reads one row into `row`; false after an error.
bool ReadRow(std::string_view name, const CsvRecord& record, const std::vector<int>& columns,
             DiagnosticSink* sink, DeviceRow& row) {
  row.line = record.line;
  // With a different number of cells there is no telling which cell belongs to which column, so
  // none of them is checked.
  if (record.cells.size() != columns.size()) {
    ErrorAt(sink, name, record.line,
            "the row has " + std::to_string(record.cells.size()) + " cell" +
                (record.cells.size() == 1 ? "" : "s") + ", and the header names " +
                std::to_string(columns.size()) + " column" + (columns.size() == 1 ? "" : "s"));
    return false;
  }
  bool good = true;
  // A column by the name the table gives it, whatever the header's spelling.
  auto column_name = [&](size_t c) {
    // Not to be called for a refused column, whose -2 would become a huge index. The loop below
    // skips those columns before it can report anything.
    return columns[c] == kTargetIndex
               ? std::string(kTargetColumn)
               : std::string(NameOf(FieldAt(static_cast<size_t>(columns[c]))));
  };
  // A cell's diagnostic names, as `parameter`, the first parameter line of
  // its field (0 for Target), so that a caller can put it at its cell. A
  // warning about what an AX.25 address carries blocks the value's use, as
  // the parameter reader's does.
  auto report = [&](size_t c, Severity severity, std::string text) {
    size_t parameter = 0;
    if (columns[c] >= 0) {
      std::span<const ParameterLine> lines = LinesOf(FieldAt(static_cast<size_t>(columns[c])));
      // Counted from 1, which keeps 0 free for Target.
      parameter = static_cast<size_t>(lines.data() - kParameterLines) + 1;
    }
    Diagnostic diagnostic{
        DiagnosticKind::kAtLine, severity, std::string(name), record.line, parameter,
        std::move(text)};
    diagnostic.blocks_use = true;
    Report(sink, std::move(diagnostic));
  };
  auto error = [&](size_t c, const std::string& text) {
    report(c, Severity::kError, CellShown(column_name(c), record.cells[c]) + text);
    // Errors clear `good`; warnings leave it, so a row with nothing but warnings still counts as
    // read.
    good = false;
  };
  auto warn = [&](size_t c, std::string_view shown, const std::string& text) {
    report(c, Severity::kWarning, CellShown(column_name(c), shown) + text);
  };
  // The SSIDs that "CALL-N" cells give, with the column of their call, and
  // the column of each field.
  std::array<std::optional<size_t>, kFieldCount> ssid_from_call{};
  // Holds a meaning only where ssid_from_call has a value, since 0 is also a real column.
  std::array<size_t, kFieldCount> call_column_of{};
  std::array<std::optional<size_t>, kFieldCount> column_of{};
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::string& cell = record.cells[c];
    if (columns[c] == kRefusedIndex) continue;
    if (columns[c] == kTargetIndex) {
      if (cell.empty()) error(c, "is empty; each row names the image it writes");
      row.target = cell;
      continue;
    }
    Field field = FieldAt(static_cast<size_t>(columns[c]));
    column_of[static_cast<size_t>(field)] = c;
    std::string bytes;
    switch (KindOf(field)) {
      case FieldKind::kNumber:
        if (std::string fault = NumberFault(cell); !fault.empty()) {
          error(c, fault);
        } else {
          SetFieldBytes(row.values, field, std::string(1, static_cast<char>(DigitsNumber(cell))));
        }
        break;
      case FieldKind::kText:
        // Decoded before it is measured: the limit is on bytes stored, so "\x41" counts as one and
        // not four.
        if (!DecodeCell(cell, false, bytes)) {
          error(c, "holds a backslash that is not \\\\ or \\xNN (NN two hex digits)");
        } else if (bytes.size() > FieldSize(field)) {
          error(c, "is longer than " + std::to_string(FieldSize(field)) + " bytes");
        } else {
          // The length was checked above, so this can only add bytes, never cut the text.
          bytes.resize(FieldSize(field), '\0');  // as the image holds a text
          SetFieldBytes(row.values, field, bytes);
        }
        break;
      case FieldKind::kCall: {
        std::string_view call = cell;
        // The SSID is split off before the escapes are decoded. An escaped dash is therefore part
        // of the call and never starts an SSID.
        if (size_t dash = SsidDash(cell); dash != std::string_view::npos) {
          std::string_view digits = call.substr(dash + 1);
          const size_t ssid = static_cast<size_t>(SsidOf(field));
          if (DigitsNumber(digits) > kByteLimit) {
            error(c, "gives an SSID after \"-\" that is more than " + std::to_string(kByteLimit));
          } else {
            ssid_from_call[ssid] = DigitsNumber(digits);
            call_column_of[ssid] = c;
          }
          // Done even when the number was too large, so that the call itself is still checked and
          // a second error in the cell is shown.
          call = call.substr(0, dash);
        }
        if (!DecodeCell(call, true, bytes)) {
          error(c, "holds a backslash that is not \\\\ or \\xNN (NN two hex digits)");
        } else if (bytes.size() > FieldSize(field)) {
          error(c, "is longer than " + std::to_string(FieldSize(field)) + " bytes");
        } else {
          // An empty cell passes too and gives a call of all spaces.
          bytes.resize(FieldSize(field), ' ');  // padded as the reader pads a call
          SetFieldBytes(row.values, field, bytes);
          if (std::string unfit = Ax25UnfitCharacters(bytes); !unfit.empty())
            warn(c, cell, "holds " + unfit);
        }
        break;
      }
    }
  }
  // Each SSID once: from its column, or from its call.
  for (Field field : {Field::kSourceSsid, Field::kDestinationSsid}) {
    const size_t i = static_cast<size_t>(field);
    // This is the number from the SSID's own column when `read` is true; otherwise it is just what
    // row.values started with.
    uint8_t number = FieldNumber(row.values, field);
    // A column whose cell was refused has had its error already. Without this test the value left
    // in row.values would be compared with the call's SSID and could bring a false second error.
    const bool read = column_of[i] && NumberFault(record.cells[*column_of[i]]).empty();
    if (ssid_from_call[i]) {
      const size_t c = call_column_of[i];
      if (!column_of[i]) {
        number = static_cast<uint8_t>(*ssid_from_call[i]);
        SetFieldBytes(row.values, field, std::string(1, static_cast<char>(number)));
        // The table has no column for this SSID, so without this mark RowParameters would take the
        // default in place of the number from the call.
        row.given[i] = true;
        if (std::string above = SsidAboveLimit(number); !above.empty())
          warn(c, record.cells[c], "gives an SSID that " + above);
      } else if (read && number != *ssid_from_call[i]) {
        // "CALL-7" beside an SSID column that holds 7 is accepted; beside 8 it is refused, and
        // neither of the two takes precedence.
        error(c, "gives SSID " + std::to_string(*ssid_from_call[i]) + ", and " +
                     column_name(*column_of[i]) + " gives " + std::to_string(number));
      }
    }
    // When the SSID has a column, the warning about its size is given there and not at the call,
    // so that it comes once.
    if (read) {
      if (std::string above = SsidAboveLimit(number); !above.empty())
        warn(*column_of[i], record.cells[*column_of[i]], above);
    }
  }
  return good;
}

// A line of a table keeps at most this many bytes; a longer one is refused.
constexpr size_t kTableLineLimit = 64 << 10;

}  // namespace

// The result tells whether the file was opened, and `good`, set once it is, whether its lines can
// be used. `lines` must come in empty, because its size serves as the line number and marks the
// first line.
bool ReadTableLines(DiagnosticSink* sink, const TextLine& name, std::vector<std::string>& lines,
                    platform::FileIdentity& identity, bool& good) {
  TextReader reader;
  if (!OpenForReading(reader, name)) {
    ErrorMessage(sink, FileReason(name, reader.failure));
    return false;
  }
  // Taken from the open reader, so it describes the file that is being read even if the name comes
  // to stand for another one.
  identity = CurrentIdentity(reader);
  // Has to come before the first line is read, as it decides how the bytes become text.
  bool utf16 = ReadAsUtf16IfItIs(reader);
  WriteLine(ConsoleOf(sink), "Reading table ", FileName{name}, "...");
  good = true;
  while (!AtEnd(reader)) {
    // One byte more than the limit is asked for, since a line cut at the limit itself would look
    // the same as one that just fits.
    lines.push_back(ReadLine(reader, kTableLineLimit + 1));
    std::string& line = lines.back();
    if (lines.size() == 1 && line.starts_with(kUtf8ByteOrderMark))
      line.erase(0, kUtf8ByteOrderMark.size());
    if (utf16 && line.find(kInvalidUtf16) != std::string::npos) {
      // The faulty line stays in `lines`, so the numbers of the lines after it still agree with
      // the file.
      ErrorAt(sink, name, lines.size(), InvalidUtf16Reason());
      good = false;
    } else if (line.size() > kTableLineLimit) {
      ErrorAt(sink, name, lines.size(),
              "the line is longer than " + std::to_string(kTableLineLimit) + " bytes");
      good = false;
    }
  }
  Close(reader);
  return true;
}

std::string ColumnNamed(std::string_view cell) {
  for (const std::string& column : KnownColumns())
    if (NormalName(column) == NormalName(cell)) return column;
  return "";
}

bool DecodeCell(std::string_view cell, bool upper, std::string& bytes) {
  // On false, `bytes` holds what was decoded before the bad backslash, which callers are not to
  // use.
  bytes.clear();
  for (size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c != '\\') {
      // Only characters written as they are change case. An escaped one keeps its value, so "\x61"
      // gives a small 'a' even in a call.
      bytes += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    } else if (i + 1 < cell.size() && cell[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < cell.size() && cell[i + 1] == 'x' &&
               std::isxdigit(static_cast<unsigned char>(cell[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(cell[i + 3]))) {
      // Setting bit 0x20 makes 'A' to 'F' small, so both cases count alike: "\x4A" is 4 * 16 + 10,
      // or 74.
      auto digit = [](char d) { return d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10; };
      bytes += static_cast<char>(digit(cell[i + 2]) * 16 + digit(cell[i + 3]));
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string EncodeCell(std::string_view bytes, bool call) {
  std::string cell;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    // In a call, small letters are escaped because DecodeCell would raise them, and '-' because
    // SsidDash could take it for the start of an SSID.
    bool escaped =
        byte < 32 || byte == 127 || (call && ((byte >= 'a' && byte <= 'z') || byte == '-'));
    if (byte == '\\') {
      cell += "\\\\";
    } else if (byte >= 128) {
      // A whole UTF-8 sequence is copied as it stands and stays readable; a byte that begins none
      // is escaped.
      size_t length = Utf8SequenceAt(bytes, i);
      if (length > 0) {
        cell += bytes.substr(i, length);
        // The loop adds the last step itself.
        i += length - 1;
        continue;
      }
      escaped = true;
    } else if (!escaped) {
      cell += bytes[i];
    }
    if (escaped) {
      cell += ByteEscape(byte);
    }
  }
  return cell;
}

bool ReadDeviceTable(std::string_view name, const std::vector<std::string>& lines,
                     DiagnosticSink* sink, DeviceTable& table) {
  table = {};
  CsvText csv = ReadCsv(lines);
  // Faults of the CSV text make the table bad, but the records that could be read are still
  // checked.
  bool good = csv.faults.empty();
  size_t fault = 0;
  // The faults stand at their lines, among the rows' own errors.
  auto faults_before = [&](size_t line) {
    // `fault` keeps its place between calls, so each fault is reported once. SIZE_MAX as the line
    // lets out all that are left.
    for (; fault < csv.faults.size() && csv.faults[fault].line < line; ++fault)
      ErrorAt(sink, name, csv.faults[fault].line, csv.faults[fault].text);
  };
  if (csv.records.empty()) {
    faults_before(SIZE_MAX);
    // With faults there was text in the file, so it is not called empty.
    if (good)
      ErrorMessage(sink, FileName{name},
                   ": the table is empty; its first line names the columns, Target first");
    return false;
  }
  const CsvRecord& header = csv.records[0];
  faults_before(header.line);
  bool header_good = true;
  const std::vector<int> columns = ReadHeader(name, header, sink, header_good);
  good = good && header_good;
  for (int column : columns)
    if (column >= 0) table.columns[static_cast<size_t>(column)] = true;
  // Rows with errors are kept in table.rows as well, so the rows are fit for use only when the
  // result is true.
  for (size_t r = 1; r < csv.records.size(); ++r) {
    faults_before(csv.records[r].line);
    DeviceRow row;
    if (!ReadRow(name, csv.records[r], columns, sink, row)) good = false;
    table.rows.push_back(std::move(row));
  }
  faults_before(SIZE_MAX);
  // A fault may have been a row that could not be read, so the missing rows are reported only when
  // there are no faults.
  if (csv.records.size() == 1 && csv.faults.empty()) {
    ErrorAt(sink, name, header.line, "the table has a header and no rows");
    good = false;
  }
  return good;
}

TableRead ReadTableFile(DiagnosticSink* sink, const TextLine& name, DeviceTable& table,
                        platform::FileIdentity& identity) {
  table = {};
  std::vector<std::string> lines;
  bool good = true;
  if (!ReadTableLines(sink, name, lines, identity, good)) return TableRead::kNotOpened;
  // The call stands before `good` on purpose of order: && would skip it after a bad line, and the
  // errors of the rows would not be shown.
  good = ReadDeviceTable(name, lines, sink, table) && good;
  return good ? TableRead::kGood : TableRead::kWithErrors;
}

ParameterSet RowParameters(const DeviceTable& table, const DeviceRow& row,
                           const ParameterSet& defaults) {
  // Fields that neither a column nor this row's calls give keep their defaults. `columns` holds
  // for the whole table, `given` for one row.
  ParameterSet parameters = defaults;
  for (size_t i = 0; i < kFieldCount; ++i)
    if (table.columns[i] || row.given[i])
      SetFieldBytes(parameters, FieldAt(i), FieldBytes(row.values, FieldAt(i)));
  return parameters;
}

std::vector<std::string> FieldsWithoutColumn(const DeviceTable& table) {
  // This goes by the header alone, so an SSID that the rows give in their call cells is still
  // listed.
  std::vector<std::string> names;
  for (size_t i = 0; i < kFieldCount; ++i)
    if (!table.columns[i]) names.push_back(NameOf(FieldAt(i)));
  return names;
}

std::vector<std::string> TableHeader() {
  // The order must be that of TableCells: the target, then the fields as kParameterFields has
  // them.
  return KnownColumns();
}

std::vector<std::string> TableCells(const TextLine& target, const ParameterSet& parameters) {
  std::vector<std::string> cells{target};
  for (const ParameterField& field : kParameterFields) {
    std::string bytes = FieldBytes(parameters, field.field);
    switch (KindOf(field.field)) {
      case FieldKind::kNumber:
        cells.push_back(std::to_string(FieldNumber(parameters, field.field)));
        break;
      case FieldKind::kCall:
        // "AB    " is cut after index 1. For a call of all spaces the search gives npos, and npos
        // + 1 is 0, so the cell becomes empty and is read back as all spaces.
        bytes.erase(bytes.find_last_not_of(' ') + 1);  // the reader pads it again
        cells.push_back(EncodeCell(bytes, true));
        break;
      case FieldKind::kText:
        // Only zeros at the end go; a zero between other bytes is kept and escaped by EncodeCell.
        bytes.erase(bytes.find_last_not_of('\0') + 1);  // 0 where none is given
        cells.push_back(EncodeCell(bytes, false));
        break;
    }
  }
  return cells;
}

}  // namespace vold
