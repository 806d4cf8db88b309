// The device table: one row per image to write, each naming its target and
// giving field values, as a CSV file (params/csv_text.h) that a spreadsheet
// saves. It is what --batch reads and --table writes.
//
// The header line names the columns, matched without regard to case,
// blanks or '_': "Target", the image a row writes, and the fields as the
// parameter table names them (SourceCall, ..., Flags2). A column named
// twice, an unknown column (named, with the nearest known name when one is
// near) and a header without Target are errors.
//
// A cell holds a field's value as the image holds it, not a parameter line:
// - a call: up to 6 bytes, upper-cased and padded with spaces as the
//   parameter reader does; "CALL-N" also gives the SSID when the row has no
//   column for it, and must agree with that column when it has one;
// - a text (MessageToCall, ObjectName): up to 10 bytes as written, the rest
//   0;
// - a number (the SSIDs, Flags, SuspendTime, Flags2): decimal, 0 to 255.
// A byte that cannot stand in a cell as text (a 0 byte, a control byte, a
// byte that is no part of valid UTF-8, and in a call a lower-case letter,
// which reading would upper-case, and "-") is written \xNN, a backslash \\;
// reading takes both, and upper-cases only what is not escaped. An empty
// cell is an empty value: a blank call, an empty text; an empty number is
// an error.
//
// Errors ("TABLE:LINE: error: COLUMN \"VALUE\" ...", LINE the line the row
// begins on) and warnings (the AX.25 rules of the parameter reader, from
// the same functions) are reported as they are found, so that every one is
// seen in one run.
#ifndef VOLD_KRT_PARAMS_DEVICE_TABLE_H_
#define VOLD_KRT_PARAMS_DEVICE_TABLE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "params/parameter_lines.h"
#include "run/diagnostics.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace vold {

constexpr char kTargetColumn[] = "Target";

// Which fields a table or a row gives.
using FieldsGiven = std::array<bool, kFieldCount>;

struct DeviceRow {
  size_t line = 0;  // the line of the table it begins on
  TextLine target;
  ParameterSet values;  // the fields it gives; the others as they start
  // The fields it gives without a column: an SSID that a call "CALL-N"
  // gives.
  FieldsGiven given{};
};

struct DeviceTable {
  FieldsGiven columns{};  // the fields that have a column
  std::vector<DeviceRow> rows;
};

// Reads the table from `lines` (the file's lines, as csv_text.h takes
// them), reporting every error and warning at its line of `name`. False
// after an error; `table` then holds every row all the same, those with
// errors as far as they were read, so that their targets can be checked.
bool ReadDeviceTable(std::string_view name, const std::vector<std::string>& lines,
                     DiagnosticSink* sink, DeviceTable& table);

enum class TableRead { kNotOpened, kWithErrors, kGood };
// Reads the table file `name` as ReadDeviceTable reads its lines, and
// prints "Reading table NAME..." on the console once it is open. The file
// is read as every text file the tool reads (run/text_files.h), UTF-16
// decoded, a UTF-8 byte order mark passed over; a line longer than 64 KiB
// is an error. `identity` is the file's, so that no target replaces it.
TableRead ReadTableFile(DiagnosticSink* sink, const TextLine& name, DeviceTable& table,
                        platform::FileIdentity& identity);

// The lines of the table file `name`, decoded from UTF-16 when it is UTF-16
// and without a UTF-8 byte order mark, as ReadTableFile reads them. False,
// with the reason given, when it cannot be opened; `good` false when a line
// cannot be read, each with its reason.
bool ReadTableLines(DiagnosticSink* sink, const TextLine& name, std::vector<std::string>& lines,
                    platform::FileIdentity& identity, bool& good);

// The column a header cell names, as the header writes it ("Target",
// "SourceCall", ...); "" for none.
std::string ColumnNamed(std::string_view cell);

// The parameters of `row`: the fields the table or the row gives, the
// others from `defaults`.
ParameterSet RowParameters(const DeviceTable& table, const DeviceRow& row,
                           const ParameterSet& defaults);

// The field names the table has no column for, in the parameter table's
// order.
std::vector<std::string> FieldsWithoutColumn(const DeviceTable& table);

// The cells of the header, and of the row that gives `parameters` and
// writes `target`, in the same order: Target, then the nine fields. Calls
// are written without their padding, texts without the 0 bytes after them.
std::vector<std::string> TableHeader();
std::vector<std::string> TableCells(const TextLine& target, const ParameterSet& parameters);

// The bytes a cell writes: what is not escaped upper-cased when `upper`;
// false when it holds an escape other than \xNN (two hex digits, either
// case) or \\.
bool DecodeCell(std::string_view cell, bool upper, std::string& bytes);
// The cell that writes `bytes` back through DecodeCell(.., call): every
// byte that cannot stand in it as text escaped.
std::string EncodeCell(std::string_view bytes, bool call);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_DEVICE_TABLE_H_
