// Starts a program as a Windows program would, through CreateProcessW, for
// the cases of tests/windows/run.sh whose names a Unix command line cannot
// carry into Wine: each \uXXXX in an argument becomes that one UTF-16 unit,
// an unpaired surrogate included. The command line is the program and the
// arguments joined by blanks, without quotes; the program shares this
// one's standard handles, and its exit status is this one's.
//
//   start_wide PROGRAM ARGUMENT...
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring WithUnits(const wchar_t* argument) {
  std::wstring units;
  for (const wchar_t* p = argument; *p != L'\0'; ++p) {
    if (p[0] == L'\\' && p[1] == L'u' && std::wcslen(p) >= 6) {
      units += static_cast<wchar_t>(std::wcstoul(std::wstring(p + 2, 4).c_str(), nullptr, 16));
      p += 5;
    } else {
      units += *p;
    }
  }
  return units;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: start_wide PROGRAM ARGUMENT...\n");
    return 2;
  }
  std::wstring line = argv[1];
  for (int i = 2; i < argc; ++i) line += L" " + WithUnits(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "start_wide: cannot start the program: error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
