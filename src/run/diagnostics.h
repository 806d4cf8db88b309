// Diagnostics: the warnings and reasons the tool gives beside its console
// lines, in the form compilers use, so that editors and people can jump to
// the line they name:
//
//     NAME:LINE: warning: TEXT
//     NAME:LINE: error: TEXT
//     vold_krt: TEXT            (when there is no file line to point at)
//
// NAME is the file name as it was given, LINE the line's number in that file
// counting every line from 1.
//
// They go to standard error, so that standard output keeps exactly the
// lines that scripts read. A command whose purpose is to report (--check)
// sends them to the console instead. Every line ends in CR LF, as every
// line the tool writes does. A failure to write standard error is ignored:
// a reason is never worth ending a run over, and standard output still
// carries the error line itself.
#ifndef VOLD_KRT_RUN_DIAGNOSTICS_H_
#define VOLD_KRT_RUN_DIAGNOSTICS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vold {

// "NAME:LINE: warning: TEXT".
void WriteWarningAt(std::string_view file_name, size_t line, std::string_view text);
// "NAME:LINE: error: TEXT".
void WriteErrorAt(std::string_view file_name, size_t line, std::string_view text);
// "vold_krt: TEXT".
void WriteToolMessage(std::string_view text);
// "vold_krt: TEXT", for a hint that only makes sense to a user at a
// terminal (how to run the tool, "see vold_krt --help"); always to
// standard error, and not counted.
void WriteHint(std::string_view text);

// How many warnings and errors (not tool messages) were written since the
// last ForgetDiagnostics.
size_t DiagnosticCount();
void ForgetDiagnostics();

// True: diagnostics go to the console (standard output), whose failures end
// the run as any console failure does. False (the default): standard error.
void SendDiagnosticsToConsole(bool to_console);
// True: the console's own lines go to standard error too, so that standard
// output carries only what a command writes there itself (StandardOutput).
// False (the default): to standard output.
void SendConsoleToStandardError(bool to_standard_error);
// Keeps what would go to standard error in `sink` instead (nullptr: back to
// standard error); for tests.
void CaptureDiagnostics(std::string* sink);

}  // namespace vold

#endif  // VOLD_KRT_RUN_DIAGNOSTICS_H_
