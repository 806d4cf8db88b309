// The parts of the platform interface that every system shares: failures
// and their words, writing all of a buffer, the watched temporary file and
// the interruption's line, and splitting a command line handed over as one
// string, in bytes or in UTF-16 (built everywhere, so it is tested
// everywhere).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <type_traits>
#include <utility>

#include "run/platform.h"

namespace vold::platform {
namespace {

// Kept where an interruption handler may read it without allocating.
char watched_path[4096];
volatile std::sig_atomic_t watching = 0;

// The interruption's lines, in two sets: the handler reads the set that
// `lines_in_use` names, while a new one is written into the other.
constexpr char kInterrupted[] = "vold_krt: interrupted\r\n";
struct InterruptLines {
  char text[2][4200];  // before and after the target is replaced
  size_t length[2];
};
InterruptLines interrupt_lines[2];
volatile std::sig_atomic_t lines_in_use = -1;  // -1: none set
enum TargetFate : int { kPending, kReplaced, kKept };
volatile std::sig_atomic_t target_fate = kPending;

}  // namespace

Error SystemError(const char* call, int number, std::string text) {
  return Error{call, number, OwnFault::kNone, std::move(text)};
}

Error OwnError(const char* call, OwnFault fault) {
  return Error{call, 0, fault, {}};
}

std::string ReasonText(const Error& error) {
  if (!error.text.empty()) return error.text;
  switch (error.own) {
    case OwnFault::kNotRegularFile:
      return "not a regular file";
    case OwnFault::kDanglingLink:
      return "a symbolic link that leads to no file";
    case OwnFault::kNone:
      break;
  }
  return std::strerror(error.number);
}

bool WriteAll(int file, const char* data, size_t size, Error& error) {
  while (size > 0) {
    long count = WriteSome(file, data, size, error);
    if (count < 0) return false;
    if (count == 0) {
      error = SystemError("write", ENOSPC);
      return false;
    }
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

void WatchTemporaryFile(const std::string& name) {
  watching = 0;
  size_t length = std::min(name.size(), sizeof watched_path - 1);
  std::memcpy(watched_path, name.data(), length);
  watched_path[length] = '\0';
  watching = 1;
}

void UnwatchTemporaryFile() {
  watching = 0;
}

const char* WatchedTemporaryFile() {
  return watching ? watched_path : nullptr;
}

void SetInterruptLines(std::string_view before, std::string_view after) {
  const int next = lines_in_use == 0 ? 1 : 0;
  InterruptLines& lines = interrupt_lines[next];
  const std::string_view texts[2] = {before, after};
  for (size_t i = 0; i < 2; ++i) {
    lines.length[i] = std::min(texts[i].size(), sizeof lines.text[i]);
    std::memcpy(lines.text[i], texts[i].data(), lines.length[i]);
  }
  target_fate = kPending;
  lines_in_use = next;
}

void MarkTargetReplaced() {
  target_fate = kReplaced;
}

void MarkTargetKept() {
  target_fate = kKept;
}

std::string_view InterruptLine(bool temporary_file_gone) {
  const int in_use = lines_in_use;
  if (in_use < 0) return std::string_view(kInterrupted, sizeof kInterrupted - 1);
  const InterruptLines& lines = interrupt_lines[in_use];
  const int fate = target_fate;
  const int moment = fate == kReplaced || (fate == kPending && temporary_file_gone) ? 1 : 0;
  return std::string_view(lines.text[moment], lines.length[moment]);
}

namespace {

// The rule of SplitCommandLine, on bytes or on UTF-16 units alike: a unit
// of value 32 or below is ASCII in both, so the arguments are the same.
template <typename Unit>
std::vector<std::basic_string<Unit>> SplitAtBlanks(const Unit* p) {
  auto blank = [](Unit unit) { return static_cast<std::make_unsigned_t<Unit>>(unit) <= 32; };
  if (*p == '"') {  // a quoted program name may hold blanks
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  }
  while (!blank(*p)) ++p;
  std::vector<std::basic_string<Unit>> arguments;
  while (*p != '\0') {
    while (*p != '\0' && blank(*p)) ++p;
    const Unit* start = p;
    while (!blank(*p)) ++p;
    if (p > start) arguments.emplace_back(start, static_cast<size_t>(p - start));
  }
  return arguments;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* command_line) {
  return SplitAtBlanks(command_line);
}

std::vector<std::wstring> SplitCommandLine(const wchar_t* command_line) {
  return SplitAtBlanks(command_line);
}

}  // namespace vold::platform
