// The other process of the map file tests.
//   mapfile_peer MAPNAME PRINTER KIND OUTFILE [COUNT]
// Opens a window; when the test created the event MAPNAME_Go, releases one
// count of the semaphore MAPNAME_Ready and waits for the event (so several
// peers start their checks at the same moment); then registers the
// window for PRINTER (or, with COUNT, for "PRINTER 0" to "PRINTER COUNT-1"
// one after the other), writes one line "result own other" (decimal) per
// printer to OUTFILE, releases one count
// of the semaphore MAPNAME_Done and keeps its window until the event
// MAPNAME_Quit is set. It ends without releasing its slot, as a crashed
// window would.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "foundation/mapfile.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 6) return 10;
  const int count = argc == 6 ? _wtoi(argv[5]) : 0;
  const std::wstring mapName = argv[1];
  HWND window = CreateWindowExW(0, L"STATIC", L"mapfile peer", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
  if (window == nullptr) return 11;
  HANDLE done = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (mapName + L"_Done").c_str());
  HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, (mapName + L"_Quit").c_str());
  if (done == nullptr || quit == nullptr) return 12;
  if (HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, (mapName + L"_Go").c_str())) {
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (mapName + L"_Ready").c_str());
    if (ready == nullptr) return 15;
    ReleaseSemaphore(ready, 1, nullptr);
    CloseHandle(ready);
    if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 13;
    CloseHandle(go);
  }

  FILE* out = _wfopen(argv[4], L"w");
  if (out == nullptr) return 14;
  for (int i = 0; i < (count > 0 ? count : 1); ++i) {
    const std::wstring printer = count > 0 ? std::wstring(argv[2]) + L" " + std::to_wstring(i) : argv[2];
    HWND other = nullptr;
    HANDLE map = nullptr;  // stays open until the process ends, as a window keeps it
    const int result =
        mapfile::MultiExecuteCheck(mapName, printer.c_str(), L"", _wtoi(argv[3]), window, &other, &map);
    fprintf(out, "%d %lld %lld\n", result, static_cast<long long>(mapfile::StoredWindow(window)),
            static_cast<long long>(mapfile::StoredWindow(other)));
  }
  fclose(out);
  ReleaseSemaphore(done, 1, nullptr);
  WaitForSingleObject(quit, 60000);
  return 0;
}
