/*
 * Turns a table of devices from cells into CSV text and back, and works out the row that follows
 * the last one. Cells travel as records with the header first, and both directions use the CSV and
 * table code of the params folder, so the page and a batch run agree on what a row means.
 * NextDevice leans on this: it writes the last row with DevicesCsv, splits it with TextLinesOf and
 * has the table reader interpret it.
 */
#include "web/page_devices.h"

#include "params/csv_text.h"
#include "params/device_table.h"
#include "params/parameter_format.h"
#include "params/parameter_lines.h"
#include "run/console.h"
#include "web/page_view.h"

namespace vold::web {

// A record may span several lines, so a row's position is found by counting the lines of the text
// before it. If the header takes one line, the first row two and the second one, `row_lines`
// becomes {2, 4}. Nothing is put between records here: the line ends must come from CsvRecordText.
std::string DevicesCsv(const CsvCells& records, std::vector<size_t>& row_lines) {
  std::string csv;
  row_lines.clear();
  size_t line = 1;
  for (size_t r = 0; r < records.size(); ++r) {
    if (r > 0) row_lines.push_back(line);
    std::string record = CsvRecordText(records[r]);
    csv += record;
    line += TextLinesOf(record).size();
  }
  return csv;
}

// A line end closes a line and does not open another, so text that ends in one gives no empty last
// line, while empty lines in between are kept: "a\r\n\nb" gives "a", "" and "b". Empty text gives
// no lines.
std::vector<std::string> TextLinesOf(std::string_view text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines.emplace_back(text.substr(begin));
  return lines;
}

bool DevicesOfFile(const TextLine& name, CsvCells& records, std::vector<std::string>& faults) {
  records.clear();
  faults.clear();
  CapturedOutput captured;  // "Reading table ..." is no news on the page
  DiagnosticSink sink;
  sink.keep = true;
  std::vector<std::string> lines;
  platform::FileIdentity identity;
  bool good = true;
  bool opened = ReadTableLines(&sink, name, lines, identity, good);
  // Collected before the check for failure, so that the reason a file could not be opened reaches
  // the caller too. True may also come with faults: the records that could be read are still
  // given.
  for (const Diagnostic& diagnostic : sink.kept) faults.push_back(ListedText(diagnostic, ""));
  if (!opened) return false;
  CsvText csv = ReadCsv(lines);
  for (const CsvFault& fault : csv.faults)
    faults.push_back(name + ":" + std::to_string(fault.line) + ": error: " + fault.text);
  for (CsvRecord& record : csv.records) records.push_back(std::move(record.cells));
  // NextDevice compares column names exactly, so known names are brought to the table's own
  // spelling here; unknown ones keep their text.
  if (!records.empty())
    for (std::string& cell : records[0])
      if (std::string column = ColumnNamed(cell); !column.empty()) cell = column;
  return true;
}

std::vector<std::string> NextDevice(const std::vector<std::string>& header,
                                    const std::vector<std::string>& last,
                                    const ParameterSet& defaults, bool& no_ssid_left) {
  no_ssid_left = false;
  ParameterSet values = defaults;
  if (!last.empty()) {
    std::vector<size_t> row_lines;
    DeviceTable table;
    CapturedOutput captured;
    // Anything but exactly one readable row means there are no values to count on from, so the
    // last row is handed back unchanged.
    if (!ReadDeviceTable("", TextLinesOf(DevicesCsv({header, last}, row_lines)), nullptr, table) ||
        table.rows.size() != 1)
      return last;
    values = RowParameters(table, table.rows[0], defaults);
    uint8_t ssid = FieldNumber(values, Field::kSourceSsid);
    if (ssid < kHighestSsid) {
      SetFieldBytes(values, Field::kSourceSsid, std::string(1, static_cast<char>(ssid + 1)));
    } else {
      no_ssid_left = true;
    }
  }
  // The cells of every column, in the header's order, and those of the
  // header's columns taken from them.
  const std::vector<std::string> known = TableHeader();
  // Runs parallel to `known`: the same index gives a column's name and its cell. The SSID has been
  // raised by now, so the image name carries the new one.
  const std::vector<std::string> cells = TableCells(SuggestedName(values, ".hex"), values);
  const std::string ssid_column = FieldInfoOf(Field::kSourceSsid).field_name;
  const std::string call_column = FieldInfoOf(Field::kSourceCall).field_name;
  bool has_ssid_column = false;
  for (const std::string& column : header)
    has_ssid_column = has_ssid_column || column == ssid_column;
  std::vector<std::string> row;
  for (size_t c = 0; c < header.size(); ++c) {
    // Ends at known.size() for a column the table does not know; such a cell is copied from the
    // last row, or left empty if that row is missing or too short.
    size_t k = 0;
    while (k < known.size() && known[k] != header[c]) ++k;
    row.push_back(k < known.size() ? cells[k] : c < last.size() ? last[c] : "");
    // Without a column of its own, the SSID stands after the call.
    if (!has_ssid_column && header[c] == call_column)
      row.back().append(1, '-').append(std::to_string(FieldNumber(values, Field::kSourceSsid)));
  }
  return row;
}

}  // namespace vold::web
