#include "params/parameter_check.h"

#include "params/parameter_reader.h"
#include "params/text_helpers.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {
namespace {

std::string ValueUsed(const ParameterSet& p, size_t number, const TextLine& value) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr) return "sets nothing";
  if (line->weight != 0) return "adds " + std::to_string(AddendOf(number, value));
  switch (line->field) {
    case Field::kSourceCall:
      return "gives " + Quoted(p.SourceCall);
    case Field::kSourceSsid:
      return "gives " + std::to_string(p.SourceSsid);
    case Field::kDestinationCall:
      return "gives " + Quoted(p.DestinationCall);
    case Field::kDestinationSsid:
      return "gives " + std::to_string(p.DestinationSsid);
    case Field::kSuspendTime:
      return "gives " + std::to_string(p.SuspendTime);
    default:
      return "gives " + Quoted(value);  // the texts, and what no field holds alone
  }
}

}  // namespace

std::string ParameterLineReport(const RunState& state, size_t number, const TextLine& line) {
  std::string report = "parameter " + std::to_string(number);
  if (UseOf(number) != ValueUse::kNothing) report.append(", ").append(FieldOf(number));
  return report + ": " + Quoted(line.substr(1)) + " " +
         ValueUsed(state.Parameters, number, ParameterValue(line));
}

namespace {

// The run's sink, or the check's own where the run has none, sending
// diagnostics to the console while the check lasts and given back as it was
// however the check ends: a runtime failure unwinds through it.
struct CheckSink {
  explicit CheckSink(RunState& run) : state(run), owned(run.Diagnostics == nullptr) {
    if (owned) state.Diagnostics = &own;
    state.Diagnostics->to_console = true;
  }
  ~CheckSink() {
    state.Diagnostics->to_console = false;
    if (owned) state.Diagnostics = nullptr;
  }
  CheckSink(const CheckSink&) = delete;
  CheckSink& operator=(const CheckSink&) = delete;

  RunState& state;
  DiagnosticSink own;
  bool owned;
};

}  // namespace

bool CheckParameters(RunState& state) {
  CheckSink check(state);
  size_t findings_before = state.Diagnostics->findings;
  state.ShowParameters = true;
  state.ContinueRun = true;
  ReadParameters(state,
                 [](const RunState& state, size_t file_line, size_t number, const TextLine& line) {
                   WriteLine(ConsoleOf(state.Diagnostics), FileName{state.ParameterFileName}, ":",
                             file_line, ": ", ParameterLineReport(state, number, line));
                 });
  return state.ContinueRun && state.Diagnostics->findings == findings_before;
}

}  // namespace vold
