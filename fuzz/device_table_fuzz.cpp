// The device table reader on arbitrary file bytes: whatever it reads, the
// table --table writes of what it read reads back as the same rows.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "params/csv_text.h"
#include "params/device_table.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vold;
  static const std::string path = fuzz::ScratchPath("t.csv");
  fuzz::WriteBytes(path, data, size);
  CapturedOutput captured;
  DiagnosticSink sink;
  DeviceTable table;
  platform::FileIdentity identity;
  const TableRead read = ReadTableFile(&sink, path, table, identity);
  fuzz::Require(read != TableRead::kNotOpened, "the table opens");
  fuzz::Require(read == TableRead::kGood || sink.findings > 0 || !captured.errors.empty(),
                "a table with errors reports them");
  if (read != TableRead::kGood) return 0;
  fuzz::Require(!table.rows.empty(), "a good table has rows");
  // An unset call is written as an empty cell, which reads as 6 spaces.
  ParameterSet base;
  base.SourceCall = base.DestinationCall = std::string(kCallLength, ' ');
  std::string text = CsvRecordText(TableHeader());
  for (const DeviceRow& row : table.rows) {
    fuzz::Require(!row.target.empty(), "every row names its target");
    text += CsvRecordText(TableCells(row.target, RowParameters(table, row, base)));
  }
  DeviceTable again;
  DiagnosticSink quiet;
  fuzz::Require(ReadDeviceTable("again.csv", fuzz::SplitLines(text), &quiet, again),
                "the written table reads back");
  fuzz::Require(again.rows.size() == table.rows.size(), "as many rows");
  for (size_t i = 0; i < table.rows.size(); ++i) {
    fuzz::Require(again.rows[i].target == table.rows[i].target, "the same target");
    fuzz::Require(RowParameters(again, again.rows[i], ParameterSet{}) ==
                      RowParameters(table, table.rows[i], base),
                  "the same values");
  }
  return 0;
}
