// One-shot status query throughput against the virtual printer, next to the
// cost of what each query must do anyway: load, bind and unload the library.
//   oneshot_bench [PRINTER] [ROUNDS]
#include <windows.h>

#include "benchclock.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  std::wstring printer = argc > 1 ? argv[1] : L"Sample Inkjet Local";
  // A missing, non-numeric or non-positive count falls back to 300.
  int rounds = argc > 2 ? _wtoi(argv[2]) : 300;
  if (rounds <= 0) rounds = 300;

  // Only the program's folder and System32 are searched.
  HMODULE core = LoadLibraryExW(L"monicore.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (core == nullptr) {
    std::fprintf(stderr, "cannot load monicore.dll\n");
    return 1;
  }
  auto query = reinterpret_cast<LONG(WINAPI*)(LPCWSTR, HGLOBAL*, BYTE*)>(GetProcAddress(core, "PrGetPrinterStatus2"));
  auto release = reinterpret_cast<void(WINAPI*)(HGLOBAL)>(GetProcAddress(core, "PrReleasePrinterStatus"));
  if (query == nullptr || release == nullptr) return 1;

  LARGE_INTEGER start, end;
  int failures = 0;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < rounds; ++i) {
    HGLOBAL status = nullptr;
    // A result of zero or below counts as a failed query; the null third argument asks for no
    // cartridge byte.
    if (query(printer.c_str(), &status, nullptr) <= 0) ++failures;
    // The buffer is released whenever one came back, even from a failed query.
    if (status != nullptr) release(status);
  }
  QueryPerformanceCounter(&end);
  double querySeconds = Seconds(start, end);

  static const char* const kEntryPoints[] = {"QvInitialize",  "QvRelease",   "QvGetAvailableChannel", "QvOpenChannel",
                                             "QvCloseChannel", "QvGetStatus", "QvGetDeviceID"};
  QueryPerformanceCounter(&start);
  for (int i = 0; i < rounds; ++i) {
    HMODULE library = LoadLibraryExW(L"QVAPI.DLL", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr) return 1;
    // The addresses are not kept: only the cost of the lookups is measured.
    for (const char* name : kEntryPoints) GetProcAddress(library, name);
    FreeLibrary(library);
  }
  QueryPerformanceCounter(&end);
  double loadSeconds = Seconds(start, end);

  std::printf("printer: %ls, rounds: %d, failed queries: %d\n", printer.c_str(), rounds, failures);
  std::printf("one-shot query:         %8.1f queries/s  (%.3f ms each)\n", rounds / querySeconds,
              1000.0 * querySeconds / rounds);
  std::printf("load+bind+unload only:  %8.1f loads/s    (%.3f ms each)\n", rounds / loadSeconds,
              1000.0 * loadSeconds / rounds);
  // A query time of 0.3 s against a load time of 0.15 s prints 50.0%.
  std::printf("library load share of a query: %.1f%%\n", 100.0 * loadSeconds / querySeconds);
  FreeLibrary(core);
  return 0;
}
