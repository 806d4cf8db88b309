// Diagnostics: the warnings, reasons and error lines a run gives beside its
// other console lines, each a value (a Diagnostic) that one sink owned by
// the run receives. The sink prints it, counts it and, when asked, keeps
// it, so that a caller (the browser page, a test) gets the list as it is,
// without reading printed text again.
//
// Printed, a diagnostic takes the form compilers use, so that editors and
// people can jump to the line it names:
//
//     NAME:LINE: warning: TEXT
//     NAME:LINE: error: TEXT
//     vold_krt: TEXT            (when there is no file line to point at)
//     ** ERROR: TEXT            (the console's own error line)
//
// NAME is the file name as it was given, LINE the line's number in that file
// counting every line from 1.
//
// Error lines go to the console (standard output), whose failures end the
// run. Hints go to standard error. The others go to standard error too, so that standard output
// keeps exactly the lines that scripts read; a command whose purpose is to report
// (--check) sends them to the console instead. Every line ends in CR LF, as
// every line the tool writes does. A failure to write standard error is
// ignored: a reason is never worth ending a run over, and standard output
// still carries the error line itself.
#ifndef VOLD_KRT_RUN_DIAGNOSTICS_H_
#define VOLD_KRT_RUN_DIAGNOSTICS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/text_writer.h"

namespace vold {

enum class Severity { kWarning, kError };

// What a diagnostic is about, which decides its printed form.
enum class DiagnosticKind {
  kAtLine,     // a line of a file: "NAME:LINE: warning: TEXT"
  kMessage,    // a file or the run as a whole: "vold_krt: TEXT"
  kHint,       // as kMessage, but of use only to a user at a terminal ("see
               // vold_krt --help"): no part of a report, so always on
               // standard error, and the page leaves it out
  kErrorLine,  // the console's "** ERROR: TEXT", on standard output
};

struct Diagnostic {
  DiagnosticKind kind = DiagnosticKind::kMessage;
  Severity severity = Severity::kError;
  std::string file;      // kAtLine: the file as it was named
  size_t line = 0;       // kAtLine: the line, from 1
  size_t parameter = 0;  // the position (1 to 16) of the parameter line it
                         // is about, else 0
  std::string text;
  // Where the file names in `text` lie, so that they can be printed in the
  // console's form (see FileName); `file` is a name wherever it is printed.
  std::vector<NamePlace> names{};
  // A warning about a value the device cannot use as it was written: a
  // number that is not only digits or is above what its line holds, an SSID
  // above 15, a call that an AX.25 address cannot carry as written. The run
  // goes on, as it does for every warning; what makes images for people who
  // do not read warnings (the browser page, the table of devices) makes
  // none from such a value.
  bool blocks_use = false;

  // Two diagnostics are the same when they say the same; where the names
  // lie follows from that.
  friend bool operator==(const Diagnostic& a, const Diagnostic& b) {
    return a.kind == b.kind && a.severity == b.severity && a.file == b.file && a.line == b.line &&
           a.parameter == b.parameter && a.text == b.text && a.blocks_use == b.blocks_use;
  }
};

// "warning" or "error".
const char* SeverityWord(Severity severity);
// The printed form, without the line end.
std::string DiagnosticLine(const Diagnostic& diagnostic);

// Where a run's diagnostics go, and its console lines: one for each run,
// which the driver owns and RunState points to.
struct DiagnosticSink {
  // The run's console: standard output, or standard error for a command
  // whose standard output carries a file (--extract).
  TextWriter* console = nullptr;  // nullptr: standard output
  bool to_console = false;        // kAtLine and kMessage to the console instead
  bool keep = false;              // keep every diagnostic in `kept`
  std::vector<Diagnostic> kept;
  size_t findings = 0;  // kAtLine warnings and errors received
  bool error_line_written = false;
};

// The run's console: where its progress lines, listings and error lines
// go. Standard output without a sink.
TextWriter& ConsoleOf(const DiagnosticSink* sink);

// Prints `diagnostic`, and counts and keeps it in `sink`. Without a sink (a
// stage run alone, as in a test) it is printed as a run prints it. The
// functions below make the diagnostic of each kind and severity, and are
// what the stages call; Report takes one made otherwise.
void Report(DiagnosticSink* sink, Diagnostic diagnostic);

namespace detail {
// Report for a diagnostic of `kind` whose text is `text`, names and all.
void ReportNamed(DiagnosticSink* sink, DiagnosticKind kind, Severity severity, NamedText text);
}  // namespace detail

// About a line of a file: "NAME:LINE: warning: TEXT" (about parameter line
// `parameter`, 1 to 16, or 0 for none) and "NAME:LINE: error: TEXT".
void WarnAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text,
            size_t parameter = 0);
void ErrorAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text);

// About a file or the run as a whole, "vold_krt: TEXT", the text made of
// the parts (texts, numbers, FileNames, NamedTexts): an error, and a
// warning.
template <typename... Parts>
void ErrorMessage(DiagnosticSink* sink, const Parts&... parts) {
  detail::ReportNamed(sink, DiagnosticKind::kMessage, Severity::kError, Named(parts...));
}
template <typename... Parts>
void WarningMessage(DiagnosticSink* sink, const Parts&... parts) {
  detail::ReportNamed(sink, DiagnosticKind::kMessage, Severity::kWarning, Named(parts...));
}
// A hint, "vold_krt: TEXT": of use only to a user at a terminal.
template <typename... Parts>
void ReportHint(DiagnosticSink* sink, const Parts&... parts) {
  detail::ReportNamed(sink, DiagnosticKind::kHint, Severity::kWarning, Named(parts...));
}

// Writes "** ERROR: " and the parts as one console line. Every error line
// goes through here, so that the run can end with a status that tells a
// calling script it failed.
template <typename... Parts>
void WriteErrorLine(DiagnosticSink* sink, const Parts&... parts) {
  detail::ReportNamed(sink, DiagnosticKind::kErrorLine, Severity::kError, Named(parts...));
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_DIAGNOSTICS_H_
