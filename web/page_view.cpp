/*
 * Turns the tool's findings and values into the words, places and names the page shows.
 * Diagnostics pass through PlaceOf, FieldText and ListedText, and DiagnosticsJson packs the three
 * answers with the raw data for the script. The other functions describe the fields, explain a
 * refused image and build or check download names. None of them keeps state between calls, so they
 * can be called in any order. Positions of parameter lines count from 1 throughout, while
 * kParameterLines is indexed from 0.
 */
#include "web/page_view.h"

#include <cstdint>
#include <limits>

#include "params/parameter_lines.h"
#include "params/parameter_reader.h"
#include "params/parameter_warnings.h"
#include "params/text_helpers.h"
#include "run/windows_names.h"

namespace vold::web {

// Only a warning with a parameter number in range goes to a field. An error goes to the list even
// when it names a parameter, and so does a warning about a line that belongs to no field.
Place PlaceOf(const Diagnostic& diagnostic) {
  if (diagnostic.kind == DiagnosticKind::kHint) return Place::kNowhere;
  bool at_field = diagnostic.kind == DiagnosticKind::kAtLine &&
                  diagnostic.severity == Severity::kWarning && diagnostic.parameter >= 1 &&
                  diagnostic.parameter <= kParameterLineCount;
  return at_field ? Place::kField : Place::kList;
}

std::string FieldText(const Diagnostic& diagnostic) {
  return std::string(SeverityWord(diagnostic.severity)) + ": " + diagnostic.text;
}

// The label replaces file and line only if the diagnostic is about the file the fields made and
// its parameter number is in range, which also guards the table index. An empty `fields_file` is
// ruled out first, as it would otherwise match a diagnostic without a file name.
std::string ListedText(const Diagnostic& diagnostic, std::string_view fields_file) {
  if (diagnostic.kind != DiagnosticKind::kAtLine) return FieldText(diagnostic);
  if (!fields_file.empty() && diagnostic.file == fields_file && diagnostic.parameter >= 1 &&
      diagnostic.parameter <= kParameterLineCount)
    return std::string(kParameterLines[diagnostic.parameter - 1].label) + ": " +
           FieldText(diagnostic);
  return DiagnosticLine(diagnostic);
}

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      static const char kDigits[] = "0123456789abcdef";
      json += "\\u00";
      json += kDigits[byte >> 4];
      json += kDigits[byte & 15];
    } else {
      json += c;
    }
  }
  json += '"';
}

namespace {

const char* KindWord(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kAtLine:
      return "line";
    case DiagnosticKind::kMessage:
      return "message";
    case DiagnosticKind::kHint:
      return "hint";
    case DiagnosticKind::kErrorLine:
      return "error line";
  }
  // Reached only by a value that is none of the enumerators.
  return "message";
}

const char* PlaceWord(Place place) {
  switch (place) {
    case Place::kField:
      return "field";
    case Place::kList:
      return "list";
    case Place::kNowhere:
      return "none";
  }
  return "none";
}

}  // namespace

// The array is built by hand: texts go through AppendJsonString, numbers and the boolean are
// written bare. A length above 1 means that something follows the opening bracket, so a comma is
// due; no diagnostics give "[]".
std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics,
                            std::string_view fields_file) {
  std::string json = "[";
  for (const Diagnostic& diagnostic : diagnostics) {
    if (json.size() > 1) json += ',';
    json += "{\"severity\":";
    AppendJsonString(json, SeverityWord(diagnostic.severity));
    json += ",\"kind\":";
    AppendJsonString(json, KindWord(diagnostic.kind));
    json += ",\"file\":";
    AppendJsonString(json, diagnostic.file);
    json += ",\"line\":" + std::to_string(diagnostic.line);
    json += ",\"parameter\":" + std::to_string(diagnostic.parameter);
    json += ",\"text\":";
    AppendJsonString(json, diagnostic.text);
    json += ",\"printed\":";
    AppendJsonString(json, DiagnosticLine(diagnostic));
    json += ",\"place\":";
    AppendJsonString(json, PlaceWord(PlaceOf(diagnostic)));
    json += ",\"atField\":";
    AppendJsonString(json, FieldText(diagnostic));
    json += ",\"listed\":";
    AppendJsonString(json, ListedText(diagnostic, fields_file));
    json += diagnostic.blocks_use ? ",\"blocks\":true" : ",\"blocks\":false";
    json += '}';
  }
  return json + "]";
}

std::string WhatToType(const ParameterLine& line) {
  // An SSID is a short number as well, but its limit is lower than its digits would allow. Other
  // short numbers go up to the largest value their digits can write: a length of 2 would give 99.
  bool ssid = line.field == Field::kSourceSsid || line.field == Field::kDestinationSsid;
  switch (line.use) {
    case ValueUse::kCall:
      return "up to " + std::to_string(kCallLength) + " letters and digits";
    case ValueUse::kShortNumber:
      return "a number from 0 to " +
             std::to_string(ssid ? kHighestSsid : PowerOfTen(kShortNumberLength) - 1);
    case ValueUse::kWholeNumber:
      return "a number from 0 to " + std::to_string(std::numeric_limits<uint8_t>::max());
    case ValueUse::kText:
      return "up to " + std::to_string(kValueLimit) + " characters";
    case ValueUse::kFirstDigit:
      return "a digit from 0 to 9";
    case ValueUse::kNothing:
      break;
  }
  return "";
}

const char* InputKind(const ParameterLine& line) {
  switch (line.use) {
    case ValueUse::kCall:
      return "call";
    case ValueUse::kShortNumber:
    case ValueUse::kWholeNumber:
    case ValueUse::kFirstDigit:
      return "number";
    case ValueUse::kText:
    case ValueUse::kNothing:
      break;
  }
  return "text";
}

// The order of the tests matters, since each sentence takes for granted that the earlier causes
// are ruled out. A file without records is called no image before any damage is looked for, and
// damaged records are reported before a missing end or a missing place for the parameters, which
// damage could explain. The last sentence is left for a file whose records, end and anchor are all
// there.
std::string PlainImageSentence(const CaptureOutcome& outcome) {
  if (Accepts(outcome)) return "";
  if (LooksLikeParameterFile(outcome))
    return "This is a parameter file; choose it under Parameters.";
  if (outcome.records == 0) return "This file is not an image for this device.";
  std::string line = std::to_string(outcome.bad_line);
  if (outcome.record_fault == RecordFault::kChecksum)
    return "This image is damaged at line " + line + ": a digit was changed.";
  if (outcome.record_fault != RecordFault::kNone)
    return "This image is damaged at line " + line + ": the line is not a whole record.";
  if (outcome.end_line == 0) return "This image is cut off: its end is missing.";
  if (outcome.anchor_line == 0)
    return "This file is not an image for this device: it has no place for the parameters.";
  return "This image is not laid out as this device's images are, at line " + line + ".";
}

std::vector<size_t> FieldsNotGiven(const FieldTexts& fields) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The field is put on a line behind ">" and read by the reader's own ValueOfLine, so that a
    // field of blanks counts as empty exactly when the tool would trim it to nothing.
    TextLine line = ">";
    line.append(fields[i]);
    if (ValueOfLine(line).used.empty()) positions.push_back(i + 1);
  }
  return positions;
}

// Takes positions as FieldsNotGiven gives them; a 0 or one past the table would index outside
// kParameterLines.
std::string NotGivenSentence(const std::vector<size_t>& positions) {
  if (positions.empty()) return "";
  std::vector<std::string> labels;
  for (size_t position : positions) labels.emplace_back(kParameterLines[position - 1].label);
  // The labels hold no commas, so the list reads plainly.
  return "Not yet given: " + JoinedWithAnd(labels) + ".";
}

std::string SuggestedName(const ParameterSet& values, std::string_view extension) {
  // Cuts the blanks that pad the call. If it is all blanks or empty, the search gives npos, and
  // npos + 1 wraps to 0, so the call becomes empty.
  std::string call = values.SourceCall.substr(0, values.SourceCall.find_last_not_of(' ') + 1);
  if (call.empty()) return "";
  if (values.SourceSsid != 0) call.append("-").append(std::to_string(values.SourceSsid));
  std::string name = call.append(extension);
  // A call can spell a device: "COM1" with SSID 0 would give "COM1.hex", which is refused, so
  // nothing is suggested.
  return DownloadNameFault(name).empty() ? name : "";
}

// Any dot counts as an extension, even a last one: "out" becomes "out.hex", while "out." stays and
// is left for DownloadNameFault to refuse. An empty name stays empty, which keeps the tool's
// default.
std::string WithExtension(std::string_view name, std::string_view extension) {
  std::string named(name);
  size_t dot = named.rfind('.');
  if (!named.empty() && dot == std::string::npos) named += extension;
  return named;
}

// Returns the first fault found. The separators are tested here because IsForbiddenInName lets
// them pass; once they are ruled out, the name is a single part, so LongestPart measures all of
// it. A control character is described rather than quoted, as it would not show in the message.
std::string DownloadNameFault(std::string_view name) {
  for (char c : name) {
    if (c == '/' || c == '\\') return std::string("a file name cannot hold \"") + c + "\"";
    if (windows_names::IsForbiddenInName(static_cast<unsigned char>(c)))
      return static_cast<unsigned char>(c) < 0x20
                 ? "a file name cannot hold a control character"
                 : std::string("a file name cannot hold \"") + c + "\"";
  }
  // The test for an empty name must come first, since back() is undefined on an empty string.
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "a file name cannot end in a dot or a blank";
  if (!name.empty() && windows_names::DeviceOf(name) != windows_names::DeviceKind::kFile)
    return "Windows keeps this name for a device, whatever its extension";
  if (windows_names::LongestPart(name) > windows_names::kLongestPart)
    return "a file name can take at most 255 characters";
  return "";
}

}  // namespace vold::web
