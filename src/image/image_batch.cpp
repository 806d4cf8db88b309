/*
 * Writes one patched image per row of a device table, all from a single source image, and in the
 * other direction builds a table from the parameters found in images. WriteBatch first reads and
 * checks everything it needs, and starts writing only when the table, the parameters, the source
 * image and the targets are all good. The rows are then handled one at a time through the shared
 * RunState, whose lines, parameters and target name are set anew for each. A failed write ends the
 * batch, and the images of earlier rows are not taken back.
 */
#include "image/image_batch.h"

#include <optional>

#include "image/image_capture.h"
#include "image/image_write.h"
#include "image/patch_layout.h"
#include "params/csv_text.h"
#include "params/device_table.h"
#include "params/parameter_reader.h"
#include "params/text_helpers.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {
namespace {

// "Target \"a.hex\" ", as the errors about a target begin.
std::string TargetShown(const TextLine& target) {
  return std::string(kTargetColumn) + " " + QuotedAsWritten(target) + " ";
}

// The files a target may not be, besides the other targets.
struct Guarded {
  const char* what;
  // Both pointers are borrowed, so the name and the identity must outlive the check.
  const TextLine* name;
  const platform::FileIdentity* identity;
};

// Checks the targets of the rows as a run would check each, and against
// each other; reports each fault at its row. False after a fault.
bool CheckTargets(const RunState& state, const TextLine& table_name, const DeviceTable& table,
                  const std::vector<Guarded>& guarded) {
  DiagnosticSink* sink = state.Diagnostics;
  bool good = true;
  struct Seen {
    // Two targets are the same file if their keys match or if both exist with the same device and
    // file number. The key covers files not yet made, the identity one file reached by two names.
    std::string key;
    std::optional<platform::FileIdentity> identity;
    size_t line;
  };
  std::vector<Seen> seen;
  for (const DeviceRow& row : table.rows) {
    const TextLine& target = row.target;
    if (target.empty()) continue;  // an error of its row already
    auto refuse = [&](const std::string& text) {
      ErrorAt(sink, table_name, row.line, TargetShown(target) + text);
      good = false;
    };
    // Keeps a row to one message when its target matches more than one guarded file.
    bool refused = false;
    for (const Guarded& file : guarded) {
      if (!refused && NamesFileRead(target, *file.name, *file.identity)) {
        refuse(std::string("is the ") + file.what + ", " + QuotedAsWritten(*file.name) +
               ", which the batch reads");
        refused = true;
      }
    }
    if (refused) continue;
    // A file a run could write: the same opening a run's write-back makes,
    // whose temporary file goes again at once.
    {
      TextWriter probe;
      if (!OpenForWriting(probe, target)) {
        TextLine folder = MissingFolderOf(target, probe.failure);
        refuse("cannot be written: " +
               (folder.empty() ? platform::ReasonText(probe.failure)
                               : "the folder " + QuotedAsWritten(folder) + " does not exist"));
        // A target refused here or above is not added to seen, so a later row with the same name
        // gets this fault again, not one about a shared file.
        continue;
      }
    }
    std::string resolved;
    platform::Error ignored;
    // A target that cannot be resolved is compared by its name as written.
    if (!platform::ResolveTarget(target, resolved, ignored)) resolved = target;
    Seen mine{TargetKey(resolved), std::nullopt, row.line};
    TextReader reader;
    platform::FileIdentity identity;
    if (OpenRegularForReading(reader, target, identity)) {
      mine.identity = identity;
      Close(reader);
    }
    for (const Seen& other : seen) {
      if (other.key == mine.key ||
          (other.identity && mine.identity && other.identity->device == mine.identity->device &&
           other.identity->file_number == mine.identity->file_number)) {
        refuse("is the file that line " + std::to_string(other.line) + " writes too");
        // Stops at the earliest match, so if three rows share a name, the second and third both
        // point to the first one's line.
        break;
      }
    }
    seen.push_back(std::move(mine));
  }
  return good;
}

std::string ImagesWritten(size_t count) {
  return std::to_string(count) + (count == 1 ? " image written" : " images written");
}

}  // namespace

std::string TargetKey(const TextLine& resolved) {
  const bool windows = platform::NativeCommandLineStyle() == platform::CommandLineStyle::kWindows;
  std::string name = resolved;
  if (windows) {
    name = UpperString(name);
    for (char& c : name)
      if (c == '\\') c = '/';
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // At start == size the part is empty and is dropped, so a trailing slash does not change the
  // key.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  // Splitting drops the empty part before a leading slash, so it is put back here to keep /a apart
  // from a.
  std::string key = name.starts_with('/') ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) key += (i == 0 ? "" : "/") + parts[i];
  return key;
}

void WriteBatch(RunState& state, const TextLine& table_name) {
  DiagnosticSink* sink = state.Diagnostics;
  auto refuse = [&] {
    WriteErrorLine(sink, "No image written from table \"", FileName{table_name}, "\"");
  };
  platform::FileIdentity table_identity;
  DeviceTable table;
  const TableRead read = ReadTableFile(sink, table_name, table, table_identity);
  if (read == TableRead::kNotOpened) {
    refuse();
    return;
  }
  // A table that was opened but has errors does not end the run yet: the later checks still report
  // their own faults, and good remembers this one.
  bool good = read == TableRead::kGood;
  // The list holds pointers to the table's name and identity and to fields of state, which have to
  // stay in place until CheckTargets is done.
  std::vector<Guarded> guarded{{"table", &table_name, &table_identity}};
  ParameterSet defaults;
  // The parameter file is read only if some field has no column in the table.
  if (std::vector<std::string> fields = FieldsWithoutColumn(table); !fields.empty()) {
    state.ContinueRun = true;
    ReadParameters(state);
    good = state.ContinueRun && good;
    if (!state.ContinueRun) {
      std::string names;
      for (const std::string& field : fields) names += (names.empty() ? "" : ", ") + field;
      ErrorMessage(sink, FileName{table_name}, ": no column gives ", names,
                   ", and no parameter file gives ", fields.size() == 1 ? "it" : "them");
    }
    defaults = state.Parameters;
    if (state.ParameterIdentity.regular)
      guarded.push_back({"parameter file", &state.ParameterFileName, &state.ParameterIdentity});
  }
  CaptureImageLines(state);
  // The call stands before good, here and for CheckTargets below, since && would otherwise skip
  // it, and its reports, after an earlier fault.
  good = ImageAccepted(state) && good;
  guarded.push_back({"source image", &state.SourceImageName, &state.SourceIdentity});
  good = CheckTargets(state, table_name, table, guarded) && good;
  if (!good) {
    refuse();
    return;
  }
  // Patching changes state.Lines, so each row starts again from this copy and nothing of one
  // device's values reaches the next image.
  const ImageLines captured = state.Lines;
  size_t written = 0;
  for (const DeviceRow& row : table.rows) {
    state.Lines = captured;
    state.Parameters = RowParameters(table, row, defaults);
    state.TargetImageName = row.target;
    PatchImageLines(state);
    // Noted just before the write, so that the test after it can tell an error line this write
    // caused from an earlier one.
    const bool error_before = sink != nullptr && sink->error_line_written;
    try {
      WriteTargetImage(state);
    } catch (const RuntimeFailure&) {
      ErrorAt(sink, table_name, row.line,
              "the batch stopped at this row, which writes " + QuotedAsWritten(row.target) + "; " +
                  ImagesWritten(written) + " before it");
      // The row's message has already given the count, and the throw skips the closing line; the
      // break below still reaches it.
      throw;
    }
    if (sink != nullptr && sink->error_line_written && !error_before) {
      ErrorAt(sink, table_name, row.line,
              "the batch stopped at this row; " + ImagesWritten(written) + " before it");
      break;
    }
    // Reached only after a write without an error, so the counts in the messages leave out the row
    // that failed.
    ++written;
  }
  WriteLine(ConsoleOf(sink), ImagesWritten(written));
}

// A refused image is left out and makes the result false, but the rest are still read, so table
// holds the header and a row for each accepted image. The image's own name becomes the row's
// target. state is left with the last image's name.
bool TableOfImages(RunState& state, const std::vector<TextLine>& images, std::string& table) {
  table = CsvRecordText(TableHeader());
  bool all = true;
  for (const TextLine& image : images) {
    state.SourceImageName = image;
    CaptureImageLines(state);
    if (!ImageAccepted(state)) {
      all = false;
      continue;
    }
    table += CsvRecordText(TableCells(image, ParametersInLines(state.Lines)));
  }
  return all;
}

}  // namespace vold
