// The Windows platform layer's command line and console: arguments split
// in UTF-16 and each converted on its own, standard output and error in
// binary, and names written as a console or a file can hold them.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/platform.h"
#include "run/platform_windows_shared.h"
#include "run/windows_names.h"

namespace vold::platform {

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : SplitCommandLine(GetCommandLineW()))
    arguments.push_back(Utf8(argument));
  return arguments;
}

CommandLineStyle NativeCommandLineStyle() {
  return CommandLineStyle::kWindows;
}

void PrepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// In a console, the name as it was typed; elsewhere (a file, a pipe), in
// the ANSI code page as Windows programs write text, each character that
// it cannot hold exactly as "?", never as a look-alike.
bool WriteName(int file, std::string_view name, Error& error) {
  HANDLE handle = HandleOf(file);
  DWORD mode = 0;
  std::wstring wide = Wide(name);
  if (GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    return wide.empty() ||
           WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
           FailWithLastError(error, "WriteConsole");
  }
  if (wide.empty()) return true;
  bool utf8 = GetACP() == CP_UTF8;
  if (utf8 && windows_names::TextOf(name) == windows_names::NameText::kUtf8)
    return WriteAll(file, name.data(), name.size(), error);
  // UTF-8 takes neither a default character nor the best-fit flag, and
  // puts U+FFFD for what it cannot hold.
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* unheld = utf8 ? nullptr : "?";
  int size = static_cast<int>(wide.size());
  int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, unheld, nullptr);
  std::string ansi(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, ansi.data(), length, unheld, nullptr);
  return WriteAll(file, ansi.data(), ansi.size(), error);
}

// A classic console shows UTF-8 bytes as characters of its own code page;
// only one set to 65001 shows them as written. Without a console the code
// page is 0.
bool ConsoleShowsUtf8() {
  return GetConsoleOutputCP() == CP_UTF8;
}

}  // namespace vold::platform
