#include "params/parameter_check.h"

#include "params/parameter_reader.h"
#include "params/text_helpers.h"
#include "run/diagnostics.h"
#include "run/text_files.h"

namespace vold {
namespace {

// What line `number`, whose value is `used`, gives its field, once applied
// to `p`.
std::string ValueUsed(const ParameterSet& p, size_t number, const TextLine& used) {
  const ParameterLine* line = ParameterLineOf(number);
  if (line == nullptr) return "sets nothing";
  if (line->weight != 0) return "adds " + std::to_string(AddendOf(number, used));
  switch (KindOf(line->field)) {
    case FieldKind::kNumber:
      return "gives " + std::to_string(FieldNumber(p, line->field));
    case FieldKind::kCall:
      return "gives " + Quoted(FieldBytes(p, line->field));
    case FieldKind::kText:
      return "gives " + Quoted(used);  // without the 0 bytes that fill the field
  }
  return "";
}

// What parameter line `number` sets from `line` (">" included), once
// applied to `state`.
std::string ParameterLineReport(const RunState& state, size_t number, const TextLine& line,
                                const LineValue& value) {
  std::string report = "parameter " + std::to_string(number);
  if (UseOf(number) != ValueUse::kNothing) report.append(", ").append(FieldOf(number));
  return report + ": " + Quoted(line.substr(1)) + " " +
         ValueUsed(state.Parameters, number, value.used);
}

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
  ReadParameters(state, [](const RunState& state, size_t file_line, size_t number,
                           const TextLine& line, const LineValue& value) {
    WriteLine(ConsoleOf(state.Diagnostics), FileName{state.ParameterFileName}, ":", file_line, ": ",
              ParameterLineReport(state, number, line, value));
  });
  return state.ContinueRun && state.Diagnostics->findings == findings_before;
}

}  // namespace vold
