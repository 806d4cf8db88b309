// The whole image path (capture, patch, write-back) on arbitrary source
// bytes, with the parameters of a good parameter file read once; and the
// byte scans the path runs on, whose fast and portable forms must agree on
// those bytes.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "image/hex_text.h"
#include "image/image_capture.h"
#include "image/image_write.h"
#include "image/patch_layout.h"
#include "params/parameter_reader.h"
#include "run/byte_scan.h"
#include "run/diagnostics.h"
#include "run/platform.h"
#include "run/text_files.h"

namespace {

const char kParameters[] =
    ">n0call\r\n>9\r\n>apzkrt\r\n>0\r\n>1\r\n>2\r\n>4\r\n>0\r\n>0\r\n>0\r\n"
    ">30\r\n>home\r\n>beacon\r\n>3\r\n>1\r\n>0\r\n";

// A plain reading of the record rules, apart from the tool's own: the
// bytes of a record line, or nothing when it is not one.
bool RecordBytes(const std::string& line, std::vector<unsigned>& bytes) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) return false;
  bytes.clear();
  for (size_t k = 1; k < line.size(); k += 2) {
    int high = digit(line[k]), low = digit(line[k + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<unsigned>(high * 16 + low));
  }
  unsigned sum = 0;
  for (unsigned b : bytes) sum += b;
  return bytes[0] == bytes.size() - 5 && bytes[3] <= 5 && sum % 256 == 0;
}

// Whether every line up to the first end-of-file record is empty or a
// valid record, and there is such a record.
bool PassesPlainRecordCheck(const std::vector<std::string>& lines) {
  std::vector<unsigned> bytes;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!RecordBytes(line, bytes)) return false;
    if (bytes[3] == 1) return true;
  }
  return false;
}

size_t AnchorLine(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, 6, ":10420") == 0) return i + 1;
  return 0;
}

void CheckTarget(const std::string& source, const std::string& target) {
  using vold::fuzz::Require;
  std::vector<std::string> in = vold::fuzz::SplitLines(source);
  std::vector<std::string> out = vold::fuzz::SplitLines(target);
  Require(target.size() >= 2 && target.compare(target.size() - 2, 2, "\r\n") == 0,
          "the target ends in CR LF");
  Require(in.size() == out.size(), "the target has as many lines as the source");
  Require(PassesPlainRecordCheck(in), "no image with a bad record or no end record is written");
  size_t anchor = AnchorLine(in);
  Require(anchor > 2, "only images with an anchor after line 2 are written");
  std::set<size_t> patched = {2};
  for (size_t n = anchor; n < anchor + 6; ++n) patched.insert(n);
  for (size_t n = 1; n <= in.size(); ++n) {
    if (patched.count(n))
      Require(vold::IsValidDataRecord(out[n - 1]), "every patched line is a valid record");
    else
      Require(in[n - 1] == out[n - 1], "every other line is copied unchanged");
  }
}

// The fast and the portable forms of the byte scans find the same on
// `bytes`: from their start, and the record runs from every line's start
// (within a kilobyte, so that an input costs little whatever it holds).
void CheckScansAgree(std::string_view bytes) {
  using vold::fuzz::Require;
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  Require(vold::FindLineEnd(begin, end) == vold::portable::FindLineEnd(begin, end),
          "both forms find the same line end");
  Require(vold::CrLfRunEnd(begin, end) == vold::portable::CrLfRunEnd(begin, end),
          "both forms find the same run of CR LF lines");
  uint8_t fast_sum = 0, plain_sum = 0;
  std::string_view first_line = bytes.substr(0, vold::FindLineEnd(begin, end) - begin);
  bool fast_valid = vold::SumHexPairs(first_line, fast_sum);
  Require(fast_valid == vold::portable::SumHexPairs(first_line, plain_sum) &&
              (!fast_valid || fast_sum == plain_sum),
          "both forms sum the same hex digits");
  for (char ending : {'\r', '\n'}) {
    std::string fast_copy(2 * bytes.size() + vold::kCopySlack, '\0'), plain_copy = fast_copy;
    size_t fast_length = static_cast<size_t>(
        vold::CopyGivingCrLf(begin, end, ending, fast_copy.data()) - fast_copy.data());
    size_t plain_length = static_cast<size_t>(
        vold::portable::CopyGivingCrLf(begin, end, ending, plain_copy.data()) - plain_copy.data());
    Require(fast_copy.substr(0, fast_length) == plain_copy.substr(0, plain_length),
            "both forms give each line end its CR LF alike");
  }
  for (const char* line = begin; line < end;) {
    const char* stop = end - line > 1024 ? line + 1024 : end;
    size_t fast_length = 0, plain_length = 0;
    size_t fast_lines = vold::SixteenByteRecordRun(line, stop, fast_length);
    size_t plain_lines = vold::portable::SixteenByteRecordRun(line, stop, plain_length);
    Require(fast_lines == plain_lines && fast_length == plain_length,
            "both forms find the same run of sixteen-byte records");
#if defined(__SSE2__)
    size_t sse2_length = 0;  // the form of processors without AVX2
    Require(vold::sse2::SixteenByteRecordRun(line, stop, sse2_length, false) == plain_lines &&
                sse2_length == plain_length,
            "the SSE2 form alone finds the same run of sixteen-byte records");
#endif
    line = vold::portable::FindLineEnd(line, end);
    if (line < end) ++line;
  }
}

// The parameters of kParameters, read once: the parameter reader has a
// fuzz target of its own.
vold::ParameterSet GoodParameters(const std::string& name) {
  vold::RunState state;
  state.ParameterFileName = name;
  state.ContinueRun = true;
  {
    vold::CapturedOutput ignored;
    vold::ReadParameters(state);
  }
  vold::fuzz::Require(state.ContinueRun, "the parameter file is good");
  return state.Parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vold;
  static const std::string parameters = fuzz::ScratchPath("Options.txt");
  static const std::string source = fuzz::ScratchPath("VoldPack.hex");
  static const std::string target_name = fuzz::ScratchPath("Vold_KRT.hex");
  static const ParameterSet good = [] {
    fuzz::WriteBytes(parameters, kParameters);
    return GoodParameters(parameters);
  }();
  CheckScansAgree(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::RemoveFile(target_name);
  fuzz::WriteBytes(source, data, size);

  // The image stages of a run, as the driver runs them after a good
  // parameter file.
  RunState state;
  state.Parameters = good;
  state.SourceImageName = source;
  state.TargetImageName = target_name;
  DiagnosticSink sink;
  state.Diagnostics = &sink;
  std::string output;
  {
    CapturedOutput captured;
    CaptureImageLines(state);
    PatchImageLines(state);
    WriteTargetImage(state);
    output = std::move(captured.output);
  }
  int status = sink.error_line_written ? 1 : 0;

  std::string target;
  bool written = fuzz::ReadBytes(target_name, target);
  fuzz::Require(written == (status == 0), "a target exists exactly after a good run");
  fuzz::Require(
      written == (output.find("Successful: new parameters stored in") != std::string::npos),
      "success is reported exactly when the target is written");
  if (written) CheckTarget(std::string(data, data + size), target);
  fuzz::Require(fuzz::ScratchNames().size() == (written ? 3u : 2u), "no temporary file remains");
  return 0;
}
