// The parameter reader on arbitrary file bytes.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/text_files.h"
#include "run/utf16_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vold;
  static const std::string path = fuzz::ScratchPath("Options.txt");
  fuzz::WriteBytes(path, data, size);
  RunState state;
  state.ParameterFileName = path;
  state.ShowParameters = true;
  state.ContinueRun = true;
  CapturedOutput captured;
  ReadParameters(state);
  const std::string& output = captured.output;
  const std::string& errors = captured.errors;

  const ParameterSet& p = state.Parameters;
  for (const TextLine* call : {&p.SourceCall, &p.DestinationCall})
    fuzz::Require(call->empty() || call->size() == 6, "a call is empty or 6 characters");
  fuzz::Require(p.MessageToCall[9] == 0 && p.ObjectName[9] == 0, "position 10 holds byte 0");
  std::string bytes(data, data + size);
  // UTF-16 text is read as the same text in UTF-8, which a code unit that
  // is not valid UTF-16 makes unreadable.
  if (Utf16FormOf(bytes) != Utf16Form::kNone) bytes = fuzz::DecodedUtf16(bytes);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);  // a UTF-8 byte order mark
  size_t marked = 0;
  bool unreadable = false;
  for (const std::string& line : fuzz::SplitLines(bytes)) {
    marked += !line.empty() && line[0] == '>';
    unreadable = unreadable || line.find(kInvalidUtf16) != std::string::npos;
  }
  if (!unreadable)
    fuzz::Require(state.ContinueRun == (marked == 16), "the run goes on exactly for 16 lines");
  fuzz::Require(output.find("SuspendTime=     ") != std::string::npos, "the listing follows");
  // Every diagnostic is one line in a compiler's form (quoting keeps the
  // file's bytes from breaking it), and a file that is taken gives
  // warnings only.
  for (const std::string& line : fuzz::SplitLines(errors)) {
    if (line.rfind("vold_krt: ", 0) == 0) {
      fuzz::Require(!state.ContinueRun, "a tool message only for a refused file");
      continue;
    }
    fuzz::Require(line.rfind(path + ":", 0) == 0, "a diagnostic names the file");
    size_t digits_end = line.find_first_not_of("0123456789", path.size() + 1);
    fuzz::Require(digits_end > path.size() + 1 && digits_end != std::string::npos,
                  "a diagnostic names the line");
    std::string kind = line.substr(digits_end, line.find(": ", digits_end + 2) + 2 - digits_end);
    fuzz::Require(kind == ": warning: " || (kind == ": error: " && !state.ContinueRun),
                  "a file that is taken gives warnings only");
  }
  return 0;
}
