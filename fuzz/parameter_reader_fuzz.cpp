// The parameter reader on arbitrary file bytes.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "params/parameter_reader.h"
#include "run/text_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vold;
  static const std::string path = fuzz::ScratchPath("Options.txt");
  fuzz::WriteBytes(path, data, size);
  RunState state;
  state.ParameterFileName = path;
  state.ShowParameters = true;
  state.ContinueRun = true;
  std::string output;
  CaptureConsole(&output);
  ReadParameters(state);
  CaptureConsole(nullptr);

  const ParameterSet& p = state.Parameters;
  for (const TextLine* call : {&p.SourceCall, &p.DestinationCall})
    fuzz::Require(call->empty() || call->size() == 6, "a call is empty or 6 characters");
  fuzz::Require(p.MessageToCall[9] == 0 && p.ObjectName[9] == 0, "position 10 holds byte 0");
  size_t marked = 0;
  for (const std::string& line : fuzz::SplitLines(std::string(data, data + size)))
    marked += !line.empty() && line[0] == '>';
  fuzz::Require(state.ContinueRun == (marked == 16), "the run goes on exactly for 16 lines");
  fuzz::Require(output.find("SuspendTime=     ") != std::string::npos, "the listing follows");
  return 0;
}
