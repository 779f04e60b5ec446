/*
 * Provides the replaceable clock, the time stamp, the default log path and the registry switch
 * that the logs share.
 */
#include "logshared.h"

#include <shlobj.h>

#include <atomic>
#include <cwchar>

#include "scopedwin.h"

namespace logshared {
namespace {
// Atomic, so setting and reading the clock from different threads does not race.
std::atomic<DWORD (*)()> g_tickSource{nullptr};
}

DWORD Tick() {
  DWORD (*tick)() = g_tickSource.load();
  return tick ? tick() : GetTickCount();
}

void SetTickSource(DWORD (*tick)()) { g_tickSource.store(tick); }

int FormatTime(DWORD tick, wchar_t* out, size_t outCount) {
  // Example: tick 125678 gives 2 minutes, 5 seconds and 678 milliseconds, written as "
  // 2:05.678; ".
  int n = _snwprintf(out, outCount, L"%5u:%02u.%03u; ", static_cast<unsigned>(tick / 60000),
                     static_cast<unsigned>(tick / 1000 % 60), static_cast<unsigned>(tick % 1000));
  // On truncation the buffer is emptied and 0 is returned, so callers never get a partial stamp.
  if (n < 0 || static_cast<size_t>(n) >= outCount) {
    if (outCount) out[0] = L'\0';
    return 0;
  }
  return n;
}

void DefaultLogPath(const wchar_t* fileName, wchar_t (&out)[MAX_PATH]) {
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    int n = _snwprintf(out, MAX_PATH, L"%ls\\VELMO\\Tesk\\%ls", folder, fileName);
    if (n >= 0 && n < MAX_PATH) return;
  }
  // No common data folder, or a path too long to hold: the root of drive C.
  _snwprintf(out, MAX_PATH, L"C:\\%ls", fileName);
  // _snwprintf leaves a truncated result unterminated, so the last slot is forced to zero.
  out[MAX_PATH - 1] = L'\0';
}
bool ReadSwitch(const wchar_t* keyName, const wchar_t* valueName) {
  CScopedKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  LONG rc = RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // Any value other than exactly four bytes of REG_DWORD leaves the switch off.
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value != 0;
}

}  // namespace logshared
