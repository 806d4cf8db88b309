// The functions the page's script calls. They only pass bytes between the
// script and the session (web_session.h, page_view.h): the script fills
// input slots, calls one function, and reads the output slots it filled.
// Which slot holds what, the module tells the script (vold_web_slots), so
// that the script keeps no copy of the numbers.
//
// Files go in and out through the module's file system, in the current
// folder.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "params/device_table.h"
#include "params/parameter_lines.h"
#include "params/parameter_listing.h"
#include "params/parameter_writer.h"
#include "web/page_devices.h"
#include "web/page_view.h"
#include "web/web_session.h"

namespace {

using vold::kParameterLineCount;
using vold::web::FieldTexts;
using vold::web::ParameterLines;

// Input slots: 1 to 16 the parameter fields, then a file name, then a
// command line (each argument ended by a byte 0).
constexpr int kFirstField = 1;
constexpr int kNameSlot = kFirstField + kParameterLineCount;
constexpr int kArgumentsSlot = kNameSlot + 1;
// Output slots: the bytes asked for (standard output of a run, or a file);
// 1 to 16 what belongs to each field; then standard error of a run, the
// diagnostics of a run or check (DiagnosticsJson), the name of a run's
// target, what ValuesOf gives of the image lines a run ended with, and
// what the fields give (FieldsJson).
constexpr int kMainOutput = 0;
constexpr int kReasonsOutput = kFirstField + kParameterLineCount;
constexpr int kDiagnosticsOutput = kReasonsOutput + 1;
constexpr int kTargetNameOutput = kDiagnosticsOutput + 1;
constexpr int kListingOutput = kTargetNameOutput + 1;
constexpr int kExtractedOutput = kListingOutput + 1;
constexpr int kUnextractableOutput = kExtractedOutput + 1;
constexpr int kFieldsOutput = kUnextractableOutput + 1;
constexpr int kSlotCount = kFieldsOutput + 1;

// The folder the page's files live in, as a user's files would.
constexpr char kWorkFolder[] = "/vold_krt";

std::array<std::string, kSlotCount> inputs;
std::array<std::string, kSlotCount> outputs;
// What the last run ended with; the values of its image lines, once asked
// for; and those kept as the source image's.
vold::web::EndedRun last_run;
vold::web::ImageValues last_values;
vold::web::ImageValues source_values;

void ClearOutputs() {
  for (std::string& output : outputs) output.clear();
}

FieldTexts FieldsFromInputs() {
  FieldTexts fields;
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = inputs[kFirstField + i];
  return fields;
}

// What the page makes of the fields: which are not yet given, said as
// NotGivenSentence, and the names the values suggest for the downloads.
std::string FieldsJson(const FieldTexts& fields, const vold::ParameterSet& values) {
  std::vector<size_t> not_given = vold::web::FieldsNotGiven(fields);
  std::string json = "{\"notGiven\":[";
  for (size_t position : not_given)
    json.append(json.back() == '[' ? "" : ",").append(std::to_string(position));
  json += "],\"notGivenText\":";
  vold::web::AppendJsonString(json, vold::web::NotGivenSentence(not_given));
  json += ",\"imageName\":";
  vold::web::AppendJsonString(json, vold::web::SuggestedName(values, ".hex"));
  json += ",\"parameterName\":";
  vold::web::AppendJsonString(json, vold::web::SuggestedName(values, ".txt"));
  return json + "}";
}

// The records of cells in kArgumentsSlot, each cell ended by a byte 0,
// `columns` cells to a record.
vold::web::CsvCells RecordsFromInputs(int columns) {
  std::vector<std::string> cells = vold::web::SplitArguments(inputs[kArgumentsSlot]);
  vold::web::CsvCells records;
  for (size_t i = 0; columns > 0 && i < cells.size(); ++i) {
    if (i % static_cast<size_t>(columns) == 0) records.emplace_back();
    records.back().push_back(std::move(cells[i]));
  }
  return records;
}

// Cells, each ended by a byte 0, as the script reads them back.
std::string JoinedCells(const std::vector<std::string>& cells) {
  std::string joined;
  for (const std::string& cell : cells) joined.append(cell).push_back('\0');
  return joined;
}

}  // namespace

extern "C" {

// Which slot holds what, as a JSON object of numbers, ended by a byte 0.
EMSCRIPTEN_KEEPALIVE const char* vold_web_slots() {
  struct Named {
    const char* name;
    int slot;
  };
  static constexpr Named kNamed[] = {
      {"firstField", kFirstField},
      {"fieldCount", static_cast<int>(kParameterLineCount)},
      {"name", kNameSlot},
      {"arguments", kArgumentsSlot},
      {"main", kMainOutput},
      {"reasons", kReasonsOutput},
      {"diagnostics", kDiagnosticsOutput},
      {"targetName", kTargetNameOutput},
      {"listing", kListingOutput},
      {"extracted", kExtractedOutput},
      {"unextractable", kUnextractableOutput},
      {"fields", kFieldsOutput},
  };
  static std::string slots;
  if (slots.empty()) {
    for (const Named& named : kNamed)
      slots.append(slots.empty() ? "{\"" : ",\"")
          .append(named.name)
          .append("\":")
          .append(std::to_string(named.slot));
    slots += '}';
  }
  return slots.c_str();
}

// Makes the folder the files live in. The browser's file system starts with
// a umask that leaves new files unreadable; this one is a usual one.
EMSCRIPTEN_KEEPALIVE void vold_web_start() {
  umask(022);
  mkdir(kWorkFolder, 0755);
  chdir(kWorkFolder);
}

// Room for `size` bytes in input slot `slot`, for the script to fill.
EMSCRIPTEN_KEEPALIVE char* vold_web_input(int slot, size_t size) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  inputs[slot].assign(size, '\0');
  return inputs[slot].data();
}

EMSCRIPTEN_KEEPALIVE const char* vold_web_output(int slot) {
  return slot >= 0 && slot < kSlotCount ? outputs[slot].data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE size_t vold_web_output_size(int slot) {
  return slot >= 0 && slot < kSlotCount ? outputs[slot].size() : 0;
}

EMSCRIPTEN_KEEPALIVE void vold_web_remove_all_files() {
  vold::web::RemoveAllFiles();
}

// Runs the tool on the command line in kArgumentsSlot. Gives its exit
// status; standard output, standard error and the diagnostics go to their
// output slots, and the name of the target image the run names (defaults
// filled in) to kTargetNameOutput. With `fields_made_it`, the parameter
// file (the first argument) is the one the fields made, and the page names
// its lines by their fields.
EMSCRIPTEN_KEEPALIVE int vold_web_run(int fields_made_it) {
  ClearOutputs();
  std::vector<std::string> arguments = vold::web::SplitArguments(inputs[kArgumentsSlot]);
  vold::web::RunOutput run = vold::web::RunCaptured(arguments);
  std::string fields_file = fields_made_it && !arguments.empty() ? arguments[0] : "";
  outputs[kMainOutput] = std::move(run.output);
  outputs[kReasonsOutput] = std::move(run.reasons);
  outputs[kDiagnosticsOutput] = vold::web::DiagnosticsJson(run.diagnostics, fields_file);
  outputs[kTargetNameOutput] = run.ended.target_image_name;
  last_run = std::move(run.ended);
  return run.status;
}

// What the image lines the last run ended with hold, into kListingOutput,
// kExtractedOutput and kUnextractableOutput (ValuesOf). Gives 1 when that
// run took an image, else 0. With `as_source`, they are kept as the source
// image's values too.
EMSCRIPTEN_KEEPALIVE int vold_web_run_values(int as_source) {
  ClearOutputs();
  last_values = vold::web::ValuesOf(last_run);
  outputs[kListingOutput] = last_values.listing;
  outputs[kExtractedOutput] = last_values.parameter_file;
  outputs[kUnextractableOutput] = last_values.unextractable;
  if (as_source) source_values = last_values;
  return last_values.accepted ? 1 : 0;
}

// Which lines of the listing show values that differ between the source
// image's values and those vold_web_run_values last gave: bit 0 for its
// first line. -1 when either took no image.
EMSCRIPTEN_KEEPALIVE int vold_web_differences() {
  if (!source_values.accepted || !last_values.accepted) return -1;
  std::array<bool, vold::kListingLineCount> differ =
      vold::ListedValuesThatDiffer(source_values.values, last_values.values);
  int bits = 0;
  for (size_t i = 0; i < differ.size(); ++i) bits |= differ[i] ? 1 << i : 0;
  return bits;
}

// The name in kNameSlot as the new image is saved under it (WithExtension)
// into kTargetNameOutput, and why it cannot be, into kMainOutput
// (DownloadNameFault). Gives 1 when it cannot, else 0.
EMSCRIPTEN_KEEPALIVE int vold_web_download_name() {
  ClearOutputs();
  outputs[kTargetNameOutput] = vold::web::WithExtension(inputs[kNameSlot], ".hex");
  outputs[kMainOutput] = vold::web::DownloadNameFault(outputs[kTargetNameOutput]);
  return outputs[kMainOutput].empty() ? 0 : 1;
}

// For each parameter field, into output slots 1 to 16, from the tool's
// table of parameter lines: its label (`what` 0), the note on how exactly
// it is read (1), what the user may type (2, WhatToType) or the kind of
// value it takes (3, InputKind).
EMSCRIPTEN_KEEPALIVE void vold_web_field_labels(int what) {
  ClearOutputs();
  for (size_t i = 0; i < kParameterLineCount; ++i) {
    const vold::ParameterLine& line = vold::kParameterLines[i];
    outputs[kFirstField + i] = what == 0   ? line.label
                               : what == 1 ? vold::RuleOf(i + 1)
                               : what == 2 ? vold::web::WhatToType(line)
                                           : vold::web::InputKind(line);
  }
}

// What the file named in kNameSlot holds (LookAt), as a JSON object into
// kMainOutput: "kind" ("image", "parameters", "neither" or "unreadable"),
// "accepted" (whether capture takes it as the image) and "plain"
// (PlainImageSentence).
EMSCRIPTEN_KEEPALIVE void vold_web_look_at_file() {
  ClearOutputs();
  vold::web::FileLook look = vold::web::LookAt(inputs[kNameSlot]);
  const char* kind = look.kind == vold::web::FileKind::kImage           ? "image"
                     : look.kind == vold::web::FileKind::kParameterFile ? "parameters"
                     : look.kind == vold::web::FileKind::kNeither       ? "neither"
                                                                        : "unreadable";
  bool readable = look.kind != vold::web::FileKind::kUnreadable;
  std::string& json = outputs[kMainOutput];
  json = "{\"kind\":";
  vold::web::AppendJsonString(json, kind);
  json += readable && vold::Accepts(look.outcome) ? ",\"accepted\":true" : ",\"accepted\":false";
  json += ",\"plain\":";
  vold::web::AppendJsonString(json, readable ? vold::web::PlainImageSentence(look.outcome) : "");
  json += '}';
}

// Reads the parameter file named in kNameSlot into output slots 1 to 16,
// one field text each. Gives the number of parameter lines it holds, or -1
// when it cannot be opened.
EMSCRIPTEN_KEEPALIVE int vold_web_read_fields() {
  ClearOutputs();
  ParameterLines lines;
  if (!vold::web::FindParameterLines(inputs[kNameSlot], lines)) return -1;
  FieldTexts fields = vold::web::FieldTextsOf(lines);
  for (size_t i = 0; i < fields.size(); ++i) outputs[kFirstField + i] = fields[i];
  return static_cast<int>(lines.texts.size());
}

// Writes the parameter file that input slots 1 to 16 make as the file named
// in kNameSlot, and into kMainOutput, and what the fields give into
// kFieldsOutput (FieldsJson). Gives 0, or, when some field cannot stand on
// a parameter line, a bit for each (bit 0 for field 1) and writes no file.
EMSCRIPTEN_KEEPALIVE int vold_web_make_parameter_file() {
  ClearOutputs();
  FieldTexts fields = FieldsFromInputs();
  int unfit = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (!vold::web::FitsOnOneLine(fields[i])) unfit |= 1 << i;
  ParameterLines lines;
  if (unfit == 0) {
    outputs[kMainOutput] = vold::ParameterFileText(fields);
    vold::web::StoreFile(inputs[kNameSlot], outputs[kMainOutput]);
    vold::web::FindParameterLines(inputs[kNameSlot], lines);
  }
  outputs[kFieldsOutput] = FieldsJson(fields, lines.values);
  return unfit;
}

// Checks the parameter file named in kNameSlot as "--check" does; its
// diagnostics go to kDiagnosticsOutput. With `fields_made_it`, the file is
// the one the fields made. Gives the check's exit status.
EMSCRIPTEN_KEEPALIVE int vold_web_check(int fields_made_it) {
  ClearOutputs();
  const std::string& name = inputs[kNameSlot];
  vold::web::RunOutput run = vold::web::RunCaptured({"--check", name});
  outputs[kDiagnosticsOutput] =
      vold::web::DiagnosticsJson(run.diagnostics, fields_made_it ? name : "");
  return run.status;
}

// The columns of a table of devices, as the header writes them, Target
// first, each ended by a byte 0, into kMainOutput; and the first parameter
// line of each (0 for Target), which a cell's diagnostic names, as a JSON
// array into kFieldsOutput.
EMSCRIPTEN_KEEPALIVE void vold_web_device_columns() {
  ClearOutputs();
  outputs[kMainOutput] = JoinedCells(vold::TableHeader());
  std::string& lines = outputs[kFieldsOutput];
  lines = "[0";
  for (const vold::ParameterField& field : vold::kParameterFields)
    lines += "," + std::to_string(vold::LinesOf(field.field).data() - vold::kParameterLines + 1);
  lines += ']';
}

// Writes the table of devices the records in kArgumentsSlot make
// (RecordsFromInputs) as the CSV file named in kNameSlot, and into
// kMainOutput; the line each row begins on, as a JSON array, into
// kFieldsOutput.
EMSCRIPTEN_KEEPALIVE void vold_web_devices_csv(int columns) {
  ClearOutputs();
  std::vector<size_t> row_lines;
  outputs[kMainOutput] = vold::web::DevicesCsv(RecordsFromInputs(columns), row_lines);
  vold::web::StoreFile(inputs[kNameSlot], outputs[kMainOutput]);
  std::string& json = outputs[kFieldsOutput];
  json = "[";
  for (size_t line : row_lines)
    json.append(json.size() > 1 ? "," : "").append(std::to_string(line));
  json += ']';
}

// The cells of the table file named in kNameSlot (DevicesOfFile), each
// ended by a byte 0, into kMainOutput, and how many each record has, as a
// JSON array, into kFieldsOutput; the lines it cannot read, each ended by
// a byte 0, into kReasonsOutput. Gives -1 when it cannot be opened, else 0.
EMSCRIPTEN_KEEPALIVE int vold_web_read_devices() {
  ClearOutputs();
  vold::web::CsvCells records;
  std::vector<std::string> faults;
  bool opened = vold::web::DevicesOfFile(inputs[kNameSlot], records, faults);
  std::string& counts = outputs[kFieldsOutput];
  counts = "[";
  for (const std::vector<std::string>& record : records) {
    outputs[kMainOutput] += JoinedCells(record);
    counts.append(counts.size() > 1 ? "," : "").append(std::to_string(record.size()));
  }
  counts += ']';
  outputs[kReasonsOutput] = JoinedCells(faults);
  return opened ? 0 : -1;
}

// The row "Add a device" adds (NextDevice) after the records in
// kArgumentsSlot (the header, then the last row, if any), its other values
// from the parameter file named in kNameSlot; its cells, each ended by a
// byte 0, into kMainOutput. Gives 1 when no SSID is left for it, else 0.
EMSCRIPTEN_KEEPALIVE int vold_web_next_device(int columns) {
  ClearOutputs();
  vold::web::CsvCells records = RecordsFromInputs(columns);
  ParameterLines lines;
  vold::web::FindParameterLines(inputs[kNameSlot], lines);
  bool no_ssid_left = false;
  std::vector<std::string> last = records.size() > 1 ? records.back() : std::vector<std::string>{};
  outputs[kMainOutput] = JoinedCells(vold::web::NextDevice(
      records.empty() ? std::vector<std::string>{} : records[0], last, lines.values, no_ssid_left));
  return no_ssid_left ? 1 : 0;
}

}  // extern "C"
