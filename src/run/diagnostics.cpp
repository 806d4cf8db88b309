#include "run/diagnostics.h"

#include <utility>

namespace vold {

const char* SeverityWord(Severity severity) {
  return severity == Severity::kWarning ? "warning" : "error";
}

std::string DiagnosticLine(const Diagnostic& diagnostic) {
  switch (diagnostic.kind) {
    case DiagnosticKind::kAtLine:
      return diagnostic.file + ":" + std::to_string(diagnostic.line) + ": " +
             SeverityWord(diagnostic.severity) + ": " + diagnostic.text;
    case DiagnosticKind::kErrorLine:
      return "** ERROR: " + diagnostic.text;
    case DiagnosticKind::kMessage:
    case DiagnosticKind::kHint:
      break;
  }
  return "vold_krt: " + diagnostic.text;
}

void Report(DiagnosticSink* sink, Diagnostic diagnostic) {
  std::string line = DiagnosticLine(diagnostic);
  bool to_console =
      diagnostic.kind == DiagnosticKind::kErrorLine ||
      (diagnostic.kind != DiagnosticKind::kHint && sink != nullptr && sink->to_console);
  if (to_console) {
    WriteLine(Console(), line);
  } else {
    WriteLine(StandardError(), line);  // which drops what it cannot write
  }
  if (sink == nullptr) return;
  if (diagnostic.kind == DiagnosticKind::kAtLine) ++sink->findings;
  if (diagnostic.kind == DiagnosticKind::kErrorLine) sink->error_line_written = true;
  if (sink->keep) sink->kept.push_back(std::move(diagnostic));
}

void WarnAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text,
            size_t parameter) {
  Report(sink, Diagnostic{DiagnosticKind::kAtLine, Severity::kWarning, std::string(file), line,
                          parameter, std::move(text)});
}

void ErrorAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text) {
  Report(sink, Diagnostic{DiagnosticKind::kAtLine, Severity::kError, std::string(file), line, 0,
                          std::move(text)});
}

void ReportMessage(DiagnosticSink* sink, std::string text) {
  Diagnostic diagnostic;
  diagnostic.text = std::move(text);
  Report(sink, std::move(diagnostic));
}

void ReportHint(DiagnosticSink* sink, std::string text) {
  Diagnostic diagnostic;
  diagnostic.kind = DiagnosticKind::kHint;
  diagnostic.severity = Severity::kWarning;
  diagnostic.text = std::move(text);
  Report(sink, std::move(diagnostic));
}

}  // namespace vold
