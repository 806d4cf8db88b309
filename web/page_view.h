// What the page shows of the tool's findings and where: which diagnostics
// stand at a field and which in a list, in what words, which of them keep
// the new image from being offered, which fields are not yet given, and
// the names the downloads are offered under. Everything is decided here,
// from the tool's own diagnostics and table of parameter lines, so that the
// page's script only puts what it is given in its place.
#ifndef VOLD_KRT_WEB_PAGE_VIEW_H_
#define VOLD_KRT_WEB_PAGE_VIEW_H_

#include <string>
#include <string_view>
#include <vector>

#include "image/image_capture.h"
#include "params/parameter_lines.h"
#include "run/diagnostics.h"
#include "web/web_session.h"

namespace vold::web {

// Where the page shows a diagnostic: at the field of the parameter line a
// warning is about; in the list of the run's errors or warnings; or
// nowhere, for a hint that only a user at a terminal can follow.
enum class Place { kField, kList, kNowhere };
Place PlaceOf(const Diagnostic& diagnostic);

// The diagnostic's words at its field: from "warning:" on, since the field
// shows where it is.
std::string FieldText(const Diagnostic& diagnostic);
// Its words in a list: as printed, except that a line of the parameter
// file the fields made (`fields_file`, or "" when a loaded file is in use)
// is named by its field's label, since the user never saw that file, and
// that the tool's name before a message is left out.
std::string ListedText(const Diagnostic& diagnostic, std::string_view fields_file);

// Appends `text` to `json` as a JSON string: a byte below 32, '"' and '\\'
// escaped, the others as they are.
void AppendJsonString(std::string& json, std::string_view text);

// The diagnostics as a JSON array, for the page's script: each an object
// of "severity" ("warning" or "error"), "kind" ("line", "message", "hint"
// or "error line"), "file", "line", "parameter" (1 to 16, or 0), "text",
// "printed" (the line the console prints), "place" ("field", "list" or
// "none"), "atField" (FieldText), "listed" (ListedText) and "blocks"
// (Diagnostic::blocks_use).
// Texts are the tool's bytes: a byte below 32, '"' and '\\' are escaped,
// the others are as they are.
std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics,
                            std::string_view fields_file = "");

// What the user may type into the field of `line`, in the page's words:
// "a number from 0 to 15", "up to 6 letters and digits", "up to 9
// characters". The table's rule says how exactly it is read.
std::string WhatToType(const ParameterLine& line);
// What kind of value the field takes, for the keyboard a phone offers:
// "number", "call" or "text".
const char* InputKind(const ParameterLine& line);

// One plain sentence on why an image is refused, for people who do not
// read the tool's lines: "This image is damaged at line 10: a digit was
// changed."; "" for an image capture accepts.
std::string PlainImageSentence(const CaptureOutcome& outcome);

// The fields whose value is empty once the reader has trimmed it (a value
// not given), as their positions from 1, and the page's sentence naming
// them by their labels: "Not yet given: Destination call, Object name and
// Suspend time."; "" when every field holds a value.
std::vector<size_t> FieldsNotGiven(const FieldTexts& fields);
std::string NotGivenSentence(const std::vector<size_t>& positions);

// The name the values suggest for a download: the source call and SSID as
// a call is written ("DL1ABC-7", "DL1ABC" for SSID 0) with `extension`
// after it; "" when the call gives no name every system takes.
std::string SuggestedName(const ParameterSet& values, std::string_view extension);

// The name a typed name saves under: as typed, with `extension` added when
// it has none.
std::string WithExtension(std::string_view name, std::string_view extension);

// Why `name` cannot be the name the new image is saved under, or "" when it
// can (an empty name keeps the tool's default). The browser saves the file
// into a folder of the user's, on any system, so the name must be one that
// every system takes for a file of that folder: no "/" or "\\", no
// character Windows refuses, no dot or blank at its end, no device name of
// Windows (CON, NUL, COM1, ...), at most 255 UTF-16 units.
std::string DownloadNameFault(std::string_view name);

}  // namespace vold::web

#endif  // VOLD_KRT_WEB_PAGE_VIEW_H_
