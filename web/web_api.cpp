// The functions the page's script calls. They only pass bytes between the
// script and the session (web_session.h): the script fills input slots,
// calls one function, and reads the output slots it filled.
//
// Input slots: 1 to 16 the parameter fields, kNameSlot a file name,
// kArgumentsSlot a command line (each argument ended by a byte 0). Files go
// in and out through the module's file system, in the current folder.
// Output slots: kMainOutput the bytes asked for (standard output of a run,
// or a file), kReasonsOutput standard error of a run, 1 to 16 what belongs
// to each parameter field, or for a run kTargetNameOutput,
// kDiagnosticsOutput the diagnostics of a run or check (DiagnosticsJson),
// and kListingOutput, kExtractedOutput and kUnextractableOutput what
// ValuesOf gives of the image lines a run ended with.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "params/parameter_lines.h"
#include "params/parameter_listing.h"
#include "run/run_driver.h"
#include "web/web_session.h"

namespace {

using vold::web::FieldTexts;
using vold::web::ParameterLines;

constexpr int kNameSlot = 17;
constexpr int kArgumentsSlot = 19;
constexpr int kMainOutput = 0;
constexpr int kTargetNameOutput = 1;
constexpr int kListingOutput = 2;
constexpr int kExtractedOutput = 3;
constexpr int kUnextractableOutput = 4;
constexpr int kReasonsOutput = 17;
constexpr int kDiagnosticsOutput = 18;
constexpr int kSlotCount = 20;

// The folder the page's files live in, as a user's files would.
constexpr char kWorkFolder[] = "/vold_krt";

std::array<std::string, kSlotCount> inputs;
std::array<std::string, kSlotCount> outputs;
// The values of the image lines the last run ended with, and those kept as
// the source image's.
vold::web::ImageValues last_values;
vold::web::ImageValues source_values;

void ClearOutputs() {
  for (std::string& output : outputs) output.clear();
}

FieldTexts FieldsFromInputs() {
  FieldTexts fields;
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = inputs[i + 1];
  return fields;
}

}  // namespace

extern "C" {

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
// status; standard output and standard error go to their output slots, and
// the name of the target image that command line writes (defaults filled
// in) to kTargetNameOutput.
EMSCRIPTEN_KEEPALIVE int vold_web_run() {
  ClearOutputs();
  std::vector<std::string> arguments = vold::web::SplitArguments(inputs[kArgumentsSlot]);
  vold::web::RunOutput run = vold::web::RunCaptured(arguments);
  outputs[kMainOutput] = std::move(run.output);
  outputs[kReasonsOutput] = std::move(run.reasons);
  outputs[kDiagnosticsOutput] = vold::web::DiagnosticsJson(run.diagnostics);
  last_values = vold::web::ValuesOf(run.ended);
  vold::RunState state;
  vold::ParseCommandLine(state, arguments);
  outputs[kTargetNameOutput] = state.TargetImageName;
  return run.status;
}

// What the image lines the last run ended with hold, into kListingOutput,
// kExtractedOutput and kUnextractableOutput (ValuesOf). Gives 1 when that
// run took an image, else 0. With `as_source`, they are kept as the source
// image's values too.
EMSCRIPTEN_KEEPALIVE int vold_web_run_values(int as_source) {
  ClearOutputs();
  outputs[kListingOutput] = last_values.listing;
  outputs[kExtractedOutput] = last_values.parameter_file;
  outputs[kUnextractableOutput] = last_values.unextractable;
  if (as_source) source_values = last_values;
  return last_values.accepted ? 1 : 0;
}

// Which lines of the listing show values that differ between the source
// image's values and those of the last run: bit 0 for its first line. -1
// when either took no image.
EMSCRIPTEN_KEEPALIVE int vold_web_differences() {
  if (!source_values.accepted || !last_values.accepted) return -1;
  std::array<bool, vold::kListingLineCount> differ =
      vold::ListedValuesThatDiffer(source_values.values, last_values.values);
  int bits = 0;
  for (size_t i = 0; i < differ.size(); ++i) bits |= differ[i] ? 1 << i : 0;
  return bits;
}

// Why the name in kNameSlot cannot be the new image's file name, into
// kMainOutput (DownloadNameFault). Gives 1 when it cannot, else 0.
EMSCRIPTEN_KEEPALIVE int vold_web_download_name_fault() {
  ClearOutputs();
  outputs[kMainOutput] = vold::web::DownloadNameFault(inputs[kNameSlot]);
  return outputs[kMainOutput].empty() ? 0 : 1;
}

// The label of each parameter field into output slots 1 to 16, or with
// `rules` the note on what is read of it, as the tool's table of parameter
// lines gives them.
EMSCRIPTEN_KEEPALIVE void vold_web_field_labels(int rules) {
  ClearOutputs();
  for (size_t i = 0; i < vold::kParameterLineCount; ++i) {
    const vold::ParameterLine& line = vold::kParameterLines[i];
    outputs[i + 1] = rules ? line.rule : line.label;
  }
}

// Reads the parameter file named in kNameSlot into output slots 1 to 16,
// one field text each. Gives the number of parameter lines it holds, or -1
// when it cannot be opened.
EMSCRIPTEN_KEEPALIVE int vold_web_read_fields() {
  ClearOutputs();
  ParameterLines lines;
  if (!vold::web::FindParameterLines(inputs[kNameSlot], lines)) return -1;
  FieldTexts fields = vold::web::FieldTextsOf(lines);
  for (size_t i = 0; i < fields.size(); ++i) outputs[i + 1] = fields[i];
  return static_cast<int>(lines.texts.size());
}

// Writes the parameter file that input slots 1 to 16 make as the file named
// in kNameSlot, and into kMainOutput. Gives 0, or, when some field cannot
// stand on a parameter line, a bit for each (bit 0 for field 1) and writes
// nothing.
EMSCRIPTEN_KEEPALIVE int vold_web_make_parameter_file() {
  ClearOutputs();
  int unfit = 0;
  for (int position = 1; position <= 16; ++position)
    if (!vold::web::FitsOnOneLine(inputs[position])) unfit |= 1 << (position - 1);
  if (unfit != 0) return unfit;
  outputs[kMainOutput] = vold::web::ParameterFileOf(FieldsFromInputs());
  vold::web::StoreFile(inputs[kNameSlot], outputs[kMainOutput]);
  return 0;
}

// Checks the parameter file named in kNameSlot as "--check" does. Its
// findings go to output slots 1 to 16 by the field they are about, the rest
// to kReasonsOutput, and everything it printed to kMainOutput. Gives the
// check's exit status.
EMSCRIPTEN_KEEPALIVE int vold_web_check() {
  ClearOutputs();
  const std::string& name = inputs[kNameSlot];
  vold::web::RunOutput run = vold::web::RunCaptured({"--check", name});
  vold::web::SortedDiagnostics sorted = vold::web::SortDiagnostics(run.diagnostics);
  for (size_t i = 0; i < sorted.by_position.size(); ++i) outputs[i + 1] = sorted.by_position[i];
  outputs[kReasonsOutput] = std::move(sorted.others);
  outputs[kMainOutput] = std::move(run.output);
  outputs[kDiagnosticsOutput] = vold::web::DiagnosticsJson(run.diagnostics);
  return run.status;
}

}  // extern "C"
