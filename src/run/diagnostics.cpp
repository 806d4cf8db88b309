/*
 * Builds a diagnostic's printed form, picks the stream for it and updates the sink. WarnAt,
 * ErrorAt and ReportNamed only fill in a Diagnostic and pass it to Report, which prints it before
 * it counts or keeps it. A null sink still gets the line printed, but nothing is recorded.
 */
#include "run/diagnostics.h"

#include <utility>

#include "run/console.h"

namespace vold {

const char* SeverityWord(Severity severity) {
  return severity == Severity::kWarning ? "warning" : "error";
}

namespace {

// The printed form, without the line end, with where the names in it lie.
NamedText PrintedDiagnostic(const Diagnostic& diagnostic) {
  NamedText line;
  switch (diagnostic.kind) {
    case DiagnosticKind::kAtLine:
      AppendPart(line, FileName{diagnostic.file});
      AppendPart(line, ":");
      AppendPart(line, diagnostic.line);
      AppendPart(line, ": ");
      AppendPart(line, SeverityWord(diagnostic.severity));
      AppendPart(line, ": ");
      break;
    case DiagnosticKind::kErrorLine:
      AppendPart(line, "** ERROR: ");
      break;
    case DiagnosticKind::kMessage:
    case DiagnosticKind::kHint:
      AppendPart(line, "vold_krt: ");
      break;
  }
  // The places count from the start of the diagnostic's own text, so they are shifted by the
  // prefix, and this must come before the text is appended: behind "vold_krt: " (10 characters) a
  // name at 4 lies at 14.
  for (const auto& [start, length] : diagnostic.names)
    line.names.emplace_back(line.text.size() + start, length);
  AppendPart(line, diagnostic.text);
  return line;
}

}  // namespace

std::string DiagnosticLine(const Diagnostic& diagnostic) {
  return PrintedDiagnostic(diagnostic).text;
}

TextWriter& ConsoleOf(const DiagnosticSink* sink) {
  return sink != nullptr && sink->console != nullptr ? *sink->console : StandardOutput();
}

void Report(DiagnosticSink* sink, Diagnostic diagnostic) {
  NamedText line = PrintedDiagnostic(diagnostic);
  // An error line goes to the console even without a sink, a hint never does, and the other kinds
  // go there only when a sink asks for it.
  bool to_console =
      diagnostic.kind == DiagnosticKind::kErrorLine ||
      (diagnostic.kind != DiagnosticKind::kHint && sink != nullptr && sink->to_console);
  if (to_console) {
    WriteNamedText(ConsoleOf(sink), line, true);
  } else {
    WriteNamedText(StandardError(), line, true);  // which drops what it cannot write
  }
  if (sink == nullptr) return;
  if (diagnostic.kind == DiagnosticKind::kAtLine) ++sink->findings;
  if (diagnostic.kind == DiagnosticKind::kErrorLine) sink->error_line_written = true;
  if (sink->keep) sink->kept.push_back(std::move(diagnostic));
}

void WarnAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text,
            size_t parameter) {
  // The fields are given by position, so their order must stay that of Diagnostic; names and
  // blocks_use keep their defaults.
  Report(sink, Diagnostic{DiagnosticKind::kAtLine, Severity::kWarning, std::string(file), line,
                          parameter, std::move(text)});
}

void ErrorAt(DiagnosticSink* sink, std::string_view file, size_t line, std::string text) {
  Report(sink, Diagnostic{DiagnosticKind::kAtLine, Severity::kError, std::string(file), line, 0,
                          std::move(text)});
}

namespace detail {

void ReportNamed(DiagnosticSink* sink, DiagnosticKind kind, Severity severity, NamedText text) {
  Diagnostic diagnostic;
  diagnostic.kind = kind;
  diagnostic.severity = severity;
  // Text and names move together, since the places are offsets into this very text.
  diagnostic.text = std::move(text.text);
  diagnostic.names = std::move(text.names);
  Report(sink, std::move(diagnostic));
}

}  // namespace detail

}  // namespace vold
