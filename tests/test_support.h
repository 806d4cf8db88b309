// Helpers shared by the tests: temporary directories, files as bytes, HEX
// records and images made here with correct checksums, and runs of the tool
// (in this process or as the built binary).
//
// The unit tests run on files in memory (support/platform_memory.h), the
// end-to-end and fault tests on the system's: the directories and files
// here are of the kind the test program is linked with
// (test_files_memory.cpp or test_files_real.cpp).
#ifndef VOLD_KRT_TESTS_TEST_SUPPORT_H_
#define VOLD_KRT_TESTS_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/diagnostics.h"
#include "run/run_driver.h"
#include "run/run_state.h"
#include "run/text_files.h"

namespace vold::test {

// A new empty directory, removed with everything in it at destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> Names() const { return NamesIn(path); }  // sorted
  static std::vector<std::string> NamesIn(const std::string& directory);
  std::string path;
};

// Names relative to `directory` for as long as it lives.
struct WorkingIn {
  explicit WorkingIn(const std::string& directory);
  ~WorkingIn();
  WorkingIn(const WorkingIn&) = delete;
  WorkingIn& operator=(const WorkingIn&) = delete;
  std::string old_directory;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// A file of examples/ in the source tree, from the system's files whatever
// the test program is linked with.
std::string ReadExample(const std::string& name);

// An Intel HEX record with the right checksum, in upper-case digits.
std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);
std::string DataRecord(uint16_t address, const std::vector<uint8_t>& data);
// Sixteen data bytes that differ from address to address.
std::vector<uint8_t> SampleData(uint16_t address, size_t count = 16);

// An image of `line_count` lines: an address record, 16-byte data records
// with the anchor (address 4200 hex) as line `anchor_line`, and an
// end-of-file record last. Lines without their line ends.
std::vector<std::string> MakeImageLines(size_t line_count, size_t anchor_line);
std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");
std::vector<std::string> SplitCrLf(const std::string& text);
// Clean CR LF records filling `offset` bytes, then a line that ends in
// `odd_end` (a bare LF, a lone CR or a Ctrl-Z) at `offset`, then
// "after\r\nlast": for the scans and the reader at every offset.
std::string CrLfTextThenOddEnd(const char* odd_end, size_t offset);

// An image of 3000 lines that write-back copies most of, with one record of
// 32 data bytes among them, and a line after its end-of-file record.
std::string ChangeTestImage();
// Two images of the same length that differ where a change made on purpose
// would make them differ, and that a digest of sums over words, such as a
// Fletcher sum in lanes of 8-byte words over blocks of 32 bytes, takes for
// the same. `first` is ChangeTestImage().
struct CollidingPair {
  const char* what;
  std::string first, second;
  size_t last_difference;  // the offset of the last byte that differs
};
const std::vector<CollidingPair>& CollidingPairs();

// The values of the sixteen parameter lines of the sample parameter file,
// as written after their ">".
const std::vector<std::string>& SampleParameterValues();
// One ">" line for each value, each ended by `line_end`, and nothing else.
std::string ParameterLines(const std::vector<std::string>& values,
                           const std::string& line_end = "\r\n");
// The sample parameter file: a comment line, then the sample values.
std::string SampleParameterFile();

// A ParameterSet with every field set, for the tests of what is done with
// one: calls with and without padding, both high bits of Flags2, texts of
// 4 and of 9 characters, one of them with a blank.
ParameterSet SampleParameters();

using vold::CapturedOutput;

// What ReadParameters makes of a parameter file holding `bytes`, the file
// named "p.txt" in its diagnostics.
struct ReadOutcome {
  ParameterSet parameters;
  bool go_on = false;  // ContinueRun
  std::string output;
  std::string errors;
  std::vector<Diagnostic> diagnostics;  // as values, the file named as given
};
ReadOutcome ReadParameterBytes(const std::string& bytes, bool show = false);

// The words that start the built tool: its path, after the emulator and the
// emulator's options when a cross build's tests run it on another machine
// (qemu-user without binfmt_misc). Both come from the build.
const std::vector<std::string>& ToolCommand();
// The same as one command for the shell, each word quoted; with `binary`,
// for that copy of the tool.
std::string ToolShellCommand(const std::string& binary = "");
// Whether the tool, and these tests, run under an emulator.
bool UnderEmulation();
#ifndef _WIN32
// Replaces this process, a child forked for it, by the tool with
// `arguments` (which may be empty strings); exits with 98 if that fails.
[[noreturn]] void ExecTool(const std::vector<std::string>& arguments);
#endif

// The outcome of one run of the tool.
struct RunResult {
  int status = -1;
  std::string output;
  std::string errors;  // standard error
};
// Runs the built binary in `directory` with `arguments` (each quoted), with
// standard output going to `output_path` when given, after the shell
// commands `prelude`.
RunResult RunBinary(const std::string& directory, const std::vector<std::string>& arguments,
                    const std::string& output_path = "", const std::string& prelude = "");
// Runs the driver in this process in `directory`, the console captured.
// With `ended`, told the state the run ends with (RunDriver).
RunResult RunInProcess(const std::string& directory, const std::vector<std::string>& arguments,
                       const RunEndObserver& ended = {});

// The lines of `errors` but those about what an AX.25 address carries
// (a call's characters, an SSID above 15): warnings about the radio
// network, not about what the tool makes of a value.
std::string WithoutRadioWarnings(const std::string& errors);

// Whether `srec_info` accepts the file as Intel HEX. True when srec_info is
// not installed, unless VOLD_KRT_REQUIRE_SREC_INFO is set.
bool AcceptedBySrecInfo(const std::string& path);

}  // namespace vold::test

#endif  // VOLD_KRT_TESTS_TEST_SUPPORT_H_
