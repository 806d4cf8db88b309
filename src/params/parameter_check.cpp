#include "params/parameter_check.h"

#include "params/parameter_reader.h"
#include "params/text_helpers.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {
namespace {

std::string ValueUsed(const ParameterSet& p, size_t number, const TextLine& value) {
  switch (number) {
    case 1:
      return "gives " + Quoted(p.SourceCall);
    case 2:
      return "gives " + std::to_string(p.SourceSsid);
    case 3:
      return "gives " + Quoted(p.DestinationCall);
    case 4:
      return "gives " + std::to_string(p.DestinationSsid);
    case 11:
      return "gives " + std::to_string(p.SuspendTime);
    case 12:
    case 13:
      return "gives " + Quoted(value);
  }
  if (UseOf(number) == ValueUse::kNothing) return "sets nothing";
  return "adds " + std::to_string(AddendOf(number, value));
}

}  // namespace

std::string ParameterLineReport(const RunState& state, size_t number, const TextLine& line) {
  std::string report = "parameter " + std::to_string(number);
  if (UseOf(number) != ValueUse::kNothing) report.append(", ").append(FieldOf(number));
  return report + ": " + Quoted(line.substr(1)) + " " +
         ValueUsed(state.Parameters, number, ParameterValue(line));
}

bool CheckParameters(RunState& state) {
  DiagnosticSink own;  // for a check run without a sink of its own
  if (state.Diagnostics == nullptr) state.Diagnostics = &own;
  DiagnosticSink& sink = *state.Diagnostics;
  size_t findings_before = sink.findings;
  state.ShowParameters = true;
  state.ContinueRun = true;
  sink.to_console = true;
  ReadParameters(state,
                 [](const RunState& state, size_t file_line, size_t number, const TextLine& line) {
                   WriteLine(Console(), state.ParameterFileName, ":", file_line, ": ",
                             ParameterLineReport(state, number, line));
                 });
  sink.to_console = false;
  bool clean = state.ContinueRun && sink.findings == findings_before;
  if (state.Diagnostics == &own) state.Diagnostics = nullptr;
  return clean;
}

}  // namespace vold
