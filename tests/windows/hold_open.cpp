// Holds a file open as another program would, for the Windows cases that
// tests/windows/run.sh runs under Wine: opens FILE with the sharing given
// (0 none, 1 read, 3 read and write, 7 read, write and delete), writes
// "held" to standard output, and keeps it open until the file RELEASE
// exists or MILLISECONDS have passed (a minute when not given); then it
// writes "released" or "timed out".
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: hold_open FILE SHARING RELEASE [MILLISECONDS]\n");
    return 2;
  }
  DWORD sharing = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  DWORD hold_ms = argc == 5 ? static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) : 60000;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < hold_ms && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES)
    Sleep(10);
  bool released = GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES;
  CloseHandle(file);
  std::printf(released ? "released\n" : "timed out\n");
  return 0;
}
