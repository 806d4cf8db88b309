#include "params/parameter_reader.h"

#include <algorithm>

#include "params/parameter_listing.h"
#include "params/text_helpers.h"
#include "run/messages.h"
#include "run/text_files.h"

namespace vold {
namespace {

constexpr size_t kValueLimit = 9;
constexpr size_t kCallLength = 6;
// Parameter lines 14, 15 and 16 add their digit to Flags2 with these weights.
constexpr unsigned kFlags2Weights[] = {1, 64, 128};
// SSIDs and flags are read from the first two characters of their values.
constexpr size_t kShortNumberLength = 2;

TextLine CallFrom(const TextLine& value) {
  TextLine call = value.substr(0, kCallLength);
  call.resize(kCallLength, ' ');
  return call;
}

uint8_t NumberFrom(const TextLine& value, size_t characters_used) {
  return static_cast<uint8_t>(DigitsValue(value.substr(0, characters_used)));
}

void FillArray(std::array<uint8_t, 10>& bytes, const TextLine& value) {
  size_t count = std::min(value.size(), bytes.size());
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value[i]);
}

uint8_t FirstDigit(const TextLine& value) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return 0;
  return static_cast<uint8_t>(value[0] - '0');
}

void ResetParameters(ParameterSet& parameters) {
  parameters.Flags = 0;
  parameters.Flags2 = 0;
  parameters.SourceSsid = 0;
  parameters.DestinationSsid = 0;
  parameters.MessageToCall.fill(0);
  parameters.ObjectName.fill(0);
}

}  // namespace

TextLine ParameterValue(const TextLine& line) {
  TextLine value = TrimSpaces(UpperString(line.substr(1)));
  if (value.size() > kValueLimit) value.resize(kValueLimit);
  return value;
}

void ApplyParameter(ParameterSet& parameters, size_t number, const TextLine& value) {
  switch (number) {
    case 1:
      parameters.SourceCall = CallFrom(value);
      break;
    case 2:
      parameters.SourceSsid = NumberFrom(value, kShortNumberLength);
      break;
    case 3:
      parameters.DestinationCall = CallFrom(value);
      break;
    case 4:
      parameters.DestinationSsid = NumberFrom(value, kShortNumberLength);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      parameters.Flags =
          static_cast<uint8_t>(parameters.Flags + NumberFrom(value, kShortNumberLength));
      break;
    case 11:
      parameters.SuspendTime = NumberFrom(value, kValueLimit);
      break;
    case 12:
      FillArray(parameters.MessageToCall, value);
      break;
    case 13:
      FillArray(parameters.ObjectName, value);
      break;
    case 14:
    case 15:
    case 16:
      parameters.Flags2 =
          static_cast<uint8_t>(parameters.Flags2 + FirstDigit(value) * kFlags2Weights[number - 14]);
      break;
    default:
      break;
  }
}

void ReadParameters(RunState& state) {
  ResetParameters(state.Parameters);
  TextReader reader;
  if (!OpenForReading(reader, state.ParameterFileName)) {
    WriteErrorLine("No Input file \"", state.ParameterFileName, "\" found");
    state.ContinueRun = false;
    return;
  }
  WriteLine(Console(), "Reading configuration file ", state.ParameterFileName, "...");
  // Counted without limit, so that no number of extra lines can wrap
  // around to the right count.
  size_t number = 1;
  do {
    TextLine line = ReadLine(reader, kParameterLineLimit);
    if (!line.empty() && line[0] == '>')
      ApplyParameter(state.Parameters, number++, ParameterValue(line));
  } while (!AtEnd(reader));
  Close(reader);
  if (number != kParameterLineCount + 1) {
    WriteErrorLine("Wrong parameters");
    state.ContinueRun = false;
  }
  if (state.ShowParameters) ListParameters(state.Parameters);
}

}  // namespace vold
