// Helper process of the settings store tests: waits until the test lets all
// helpers go at once, then finds or creates the monitoring key of a printer
// and writes its path (UTF-16, no terminator) to a file.
//   sfs_child PRINTER DRIVER PORT MODEL OUTFILE
#include <windows.h>

#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) return 2;
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\SfsChildGo");
  HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, L"Local\\SfsChildReady");
  if (go == nullptr || ready == nullptr) return 3;
  ReleaseSemaphore(ready, 1, nullptr);
  if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 4;

  CPrinterIdentity who{argv[1], argv[2], argv[3], argv[4], nullptr};
  wchar_t path[kMaxText] = {};
  if (!GetPrinterMonitorKey(who, path, kMaxText, nullptr)) return 5;
  HANDLE out = CreateFileW(argv[5], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 6;
  DWORD written = 0;
  WriteFile(out, path, static_cast<DWORD>(wcslen(path) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(out);
  return 0;
}
