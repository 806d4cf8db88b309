/*
 * Makes the data the tests feed to the tool and runs the tool on it. Record is the base of the HEX
 * data: image lines are built from it, ChangeTestImage alters one of them, and CollidingPairs
 * alters that image byte by byte. ToolCommand holds the words that start the tool, for the shell
 * command as well as for execv. RunBinary goes through the shell and reads the results back from
 * files, while RunInProcess calls the driver directly under a captured console. Tables that many
 * tests share are built on first use and kept for the whole process.
 */
#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "params/parameter_reader.h"
#include "run/diagnostics.h"
#include "run/line_end.h"
#include "run/run_driver.h"
#include "run/text_files.h"

namespace vold::test {
namespace {

#ifdef _WIN32
// Under Wine the build's paths are Unix paths, which Windows sees on Z:.
std::string NativePath(const std::string& path) {
  // The path /tmp/a becomes Z:\tmp\a; a path without a leading slash only has its slashes turned.
  std::string native = path[0] == '/' ? "Z:" + path : path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

std::string Quoted(const std::string& text) {
  return "\"" + NativePath(text) + "\"";
}

// The tool takes its arguments from the command line as one string, split
// at blanks without quoting, so they are passed as they are.
std::string Argument(const std::string& text) {
  return text;
}

int StatusOf(int raw) {
  return raw;
}

std::string BinaryCommand(const std::string& directory) {
  // With /d, cd changes the drive along with the directory, which a path on another drive needs.
  return "cd /d " + Quoted(directory) + " && " + Quoted(VOLD_KRT_BINARY);
}
#else
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Argument(const std::string& text) {
  return Quoted(text);
}

int StatusOf(int raw) {
  // A raw value of -1 means that system() itself failed. A tool ended by a signal gives 128 plus
  // the signal's number, as shells report it, so signal 11 gives 139.
  if (raw == -1) return -1;
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return 128 + WTERMSIG(raw);
}

std::string BinaryCommand(const std::string& directory) {
  std::string command = "cd ";
  // With exec the tool takes the shell's place, so a signal that ends it shows in the raw status
  // StatusOf decodes. If cd fails, the tool is not started.
  command.append(Quoted(directory)).append(" && exec ").append(ToolShellCommand());
  return command;
}
#endif

}  // namespace

const std::vector<std::string>& ToolCommand() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> result;
    // The emulator's words, separated by '|'.
    const std::string emulator = VOLD_KRT_EMULATOR;
    for (size_t start = 0; start < emulator.size();) {
      // find gives npos after the last separator, and min turns that into the end of the text. For
      // a|-b|c the loop adds three words; empty words are skipped, so an empty setting adds none
      // and the tool's path stands alone.
      size_t end = std::min(emulator.find('|', start), emulator.size());
      if (end > start) result.push_back(emulator.substr(start, end - start));
      start = end + 1;
    }
    result.push_back(VOLD_KRT_BINARY);
    return result;
  }();
  return words;
}

std::string ToolShellCommand(const std::string& binary) {
  std::vector<std::string> words = ToolCommand();
  // The tool's path is the last word, so replacing it keeps the emulator and its options in front.
  // The words are a copy, and the shared list stays as it is.
  if (!binary.empty()) words.back() = binary;
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    command += Quoted(word);
  }
  return command;
}

bool UnderEmulation() {
  return ToolCommand().size() > 1;
}

#ifndef _WIN32
void ExecTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = ToolCommand();
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must not be changed or resized after this loop.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // execv does not search PATH, so the first word has to be a path. It returns only on failure,
  // and _exit then ends the child without flushing stdio buffers inherited from the parent, whose
  // text would otherwise come out twice.
  execv(argv[0], argv.data());
  _exit(98);
}
#endif

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(VOLD_KRT_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  // The count is a single byte, so data may hold at most 255 bytes.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // The checksum makes all bytes of the record add up to 0 modulo 256. Record(1, 0, {}) sums to 1,
  // so the last byte is FF and the text is :00000001FF. A sum of 0 gives 256, which the cast turns
  // into 0.
  bytes.push_back(static_cast<uint8_t>(256 - sum));
  std::string text = ":";
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string DataRecord(uint16_t address, const std::vector<uint8_t>& data) {
  return Record(0, address, data);
}

std::vector<uint8_t> SampleData(uint16_t address, size_t count) {
  std::vector<uint8_t> data;
  // The cast keeps the low byte. At address 4200 hex the product with 7 ends in 00, so the data
  // start 05, 12, 1F.
  for (size_t i = 0; i < count; ++i) data.push_back(static_cast<uint8_t>(address * 7 + i * 13 + 5));
  return data;
}

std::vector<std::string> MakeImageLines(size_t line_count, size_t anchor_line) {
  std::vector<std::string> lines = {Record(4, 0, {0x00, 0x00})};
  for (size_t n = 2; n < line_count; ++n) {
    auto address = static_cast<uint16_t>(
        0x4200 + (static_cast<long>(n) - static_cast<long>(anchor_line)) * 16);
    lines.push_back(DataRecord(address, SampleData(address)));
  }
  lines.push_back(Record(1, 0, {}));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

std::string ChangeTestImage() {
  std::vector<std::string> lines = MakeImageLines(3000, 40);
  lines[2000] = DataRecord(0x8000, std::vector<uint8_t>(32, 0x55));
  return JoinLines(lines) + "copied tail\r\n";
}

const std::vector<CollidingPair>& CollidingPairs() {
  static const std::vector<CollidingPair> pairs = [] {
    const std::string image = ChangeTestImage();
    std::vector<CollidingPair> made;
    // The record of 32 data bytes, edited into another valid one: the low
    // digits at 6, 38 and 70 bytes into the line go up by 1, down by 2 and
    // up by 1 (its address from 8000 to 8001, two data bytes from 55 to 53
    // and 56), so that its checksum stays right; as words of the blocks 32
    // bytes apart that hold them, they change by +d, -2d and +d.
    const size_t record = image.find(":20800000");
    std::string edited = image;
    // The changes +d, -2d and +d cancel in a plain sum. They cancel in a sum weighted by block
    // position too, since the weights k, k+1 and k+2 give k - 2(k+1) + (k+2) = 0.
    edited[record + 6] = static_cast<char>(edited[record + 6] + 1);
    edited[record + 38] = static_cast<char>(edited[record + 38] - 2);
    edited[record + 70] = static_cast<char>(edited[record + 70] + 1);
    made.push_back({"a record edited into another valid record", image, edited, record + 70});
    // Two different digits swapped 8192 bytes apart, each the last byte of
    // an 8-byte word: they break two records' checksums.
    size_t at = image.size() / 4;
    while (at % 8 != 7 || image[at] == image[at + 8192] || image[at] == ':' ||
           image[at + 8192] == ':' || IsLineEnd(image[at]) || IsLineEnd(image[at + 8192]))
      ++at;
    std::string swapped = image;
    std::swap(swapped[at], swapped[at + 8192]);
    made.push_back({"two digits swapped 8192 bytes apart", image, swapped, at + 8192});
    return made;
  }();
  return pairs;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A last line without CR LF is still returned, while text that ends in CR LF gives no extra
    // empty line.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string CrLfTextThenOddEnd(const char* odd_end, size_t offset) {
  std::string bytes;
  while (bytes.size() + 18 <= offset) bytes += ":0123456789ABCDE\r\n";
  // Each whole line takes 18 bytes, and the rest is filled with p. For offset 40 that is two
  // lines, 36 bytes, and then pppp.
  bytes.append(offset - bytes.size(), 'p');
  bytes += odd_end;
  bytes += "after\r\nlast";
  return bytes;
}

const std::vector<std::string>& SampleParameterValues() {
  static const std::vector<std::string> values = {"n0call", "9", "apzkrt", "0", "1",  "2",
                                                  "4",      "0", "0",      "0", "30", "home",
                                                  "beacon", "3", "1",      "0"};
  return values;
}

std::string ParameterLines(const std::vector<std::string>& values, const std::string& line_end) {
  std::string text;
  for (const std::string& value : values) text += ">" + value + line_end;
  return text;
}

std::string SampleParameterFile() {
  return "Parameter file for one device\r\n" + ParameterLines(SampleParameterValues());
}

ParameterSet SampleParameters() {
  ParameterSet p;
  p.SuspendTime = 30;
  p.Flags = 5;
  p.Flags2 = 195;
  p.SourceCall = "N0CALL";
  p.SourceSsid = 9;
  p.DestinationCall = "AB    ";
  p.DestinationSsid = 15;
  p.MessageToCall = {'H', 'O', 'M', 'E'};
  p.ObjectName = {'B', 'E', 'A', 'C', 'O', 'N', ' ', 'X', 'Y'};
  return p;
}

ReadOutcome ReadParameterBytes(const std::string& bytes, bool show) {
  TempDir dir;
  std::string path = dir.Path("Options.txt");
  WriteBytes(path, bytes);
  RunState state;
  state.ParameterFileName = path;
  state.ShowParameters = show;
  state.ContinueRun = true;
  DiagnosticSink sink;
  sink.keep = true;
  // The state holds only a pointer, so the sink has to outlive the call of ReadParameters.
  state.Diagnostics = &sink;
  ReadOutcome outcome;
  {
    CapturedOutput captured;
    ReadParameters(state);
    outcome.diagnostics = std::move(sink.kept);
    outcome.output = captured.output;
    outcome.errors = captured.errors;
  }
  outcome.parameters = state.Parameters;
  outcome.go_on = state.ContinueRun;
  // The temporary directory's name differs from run to run, so the errors get a fixed name that
  // tests can compare. The loop ends because p.txt cannot contain the longer path. The diagnostics
  // keep the real path.
  for (size_t at; (at = outcome.errors.find(path)) != std::string::npos;)
    outcome.errors.replace(at, path.size(), "p.txt");
  return outcome;
}

RunResult RunBinary(const std::string& directory, const std::vector<std::string>& arguments,
                    const std::string& output_path, const std::string& prelude) {
  TempDir scratch;
  std::string output = output_path.empty() ? scratch.Path("out") : output_path;
  // The prelude is joined on without a separator, so it must bring its own, such as a semicolon.
  std::string command = prelude + BinaryCommand(directory);
  for (const std::string& argument : arguments) command.append(" ").append(Argument(argument));
  // The redirection takes effect after cd, so a relative output_path is looked up in the run's
  // directory.
  command.append(" > ").append(Quoted(output));
  command.append(" 2> ").append(Quoted(scratch.Path("errors")));
  RunResult result;
  result.status = StatusOf(std::system(command.c_str()));
  // Output sent to a path of the caller's stays there, and result.output is left empty. The
  // scratch files are read before the return, since their directory goes with it.
  if (output_path.empty()) result.output = ReadBytes(output);
  result.errors = ReadBytes(scratch.Path("errors"));
  return result;
}

RunResult RunInProcess(const std::string& directory, const std::vector<std::string>& arguments,
                       const RunEndObserver& ended) {
  // Declared first, so the old directory comes back only after the console capture has ended.
  WorkingIn working(directory);
  RunResult result;
  CapturedOutput captured;
  DiagnosticSink sink;
  result.status = RunDriver(arguments, sink, platform::NativeCommandLineStyle(), ended);
  result.output = captured.output;
  result.errors = captured.errors;
  return result;
}

std::string WithoutRadioWarnings(const std::string& errors) {
  std::string kept;
  for (const std::string& line : SplitCrLf(errors))
    if (line.find("AX.25") == std::string::npos) kept += line + "\r\n";
  return kept;
}

bool AcceptedBySrecInfo(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return true;  // srec_info is checked on the build machine
#endif
  // Only whether the variable is set counts: set to an empty value, it still makes a missing
  // srec_info a failure.
  if (std::system("command -v srec_info > /dev/null 2>&1") != 0)
    return std::getenv("VOLD_KRT_REQUIRE_SREC_INFO") == nullptr;
  std::string command = "srec_info ";
  command.append(Quoted(path)).append(" -intel > /dev/null 2>&1");
  return std::system(command.c_str()) == 0;
}

}  // namespace vold::test
