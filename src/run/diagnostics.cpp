#include "run/diagnostics.h"

#include "run/text_files.h"

namespace vold {
namespace {

size_t diagnostic_count = 0;
bool diagnostics_to_console = false;

template <typename... Parts>
void WriteToStandardError(const Parts&... parts) {
  try {
    WriteLine(StandardError(), parts...);
  } catch (const RuntimeFailure&) {
    // Standard error is closed or full: the reason is lost.
  }
}

template <typename... Parts>
void WriteDiagnosticLine(const Parts&... parts) {
  if (diagnostics_to_console) {
    WriteLine(Console(), parts...);
    return;
  }
  WriteToStandardError(parts...);
}

}  // namespace

void WriteWarningAt(std::string_view file_name, size_t line, std::string_view text) {
  ++diagnostic_count;
  WriteDiagnosticLine(file_name, ":", line, ": warning: ", text);
}

void WriteErrorAt(std::string_view file_name, size_t line, std::string_view text) {
  ++diagnostic_count;
  WriteDiagnosticLine(file_name, ":", line, ": error: ", text);
}

void WriteToolMessage(std::string_view text) {
  WriteDiagnosticLine("vold_krt: ", text);
}

// A hint is no part of a report, so it never goes to the console.
void WriteHint(std::string_view text) {
  WriteToStandardError("vold_krt: ", text);
}

size_t DiagnosticCount() {
  return diagnostic_count;
}

void ForgetDiagnostics() {
  diagnostic_count = 0;
}

void SendDiagnosticsToConsole(bool to_console) {
  diagnostics_to_console = to_console;
}

void SendConsoleToStandardError(bool to_standard_error) {
  RouteConsole(to_standard_error ? &StandardError() : nullptr);
}

void CaptureDiagnostics(std::string* sink) {
  CaptureStandardError(sink);
}

}  // namespace vold
