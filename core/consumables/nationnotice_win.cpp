// The registry side of the notice rules (nationnotice.h).
#include <windows.h>

#include "core/consumables/nationnotice.h"
#include "foundation/diaglog.h"
#include "foundation/settings.h"

namespace {
// A 64-character limit given in bytes, passed as the size cap of every ReadString call in this
// file.
constexpr DWORD kMaxTextBytes = 64 * sizeof(wchar_t);
}  // namespace

int32_t GetUserNation() {
  CTraceScope trace(L"GetUserNation");
  CRegistryKey debug;
  // The debug value wins when it holds a number. A value that is set but not a number is still
  // traced, then falls through to the user's "Nation".
  if (debug.Open(HKEY_CURRENT_USER, kDebugKey)) {
    const std::wstring text = debug.ReadString(L"Debug_Nation", std::wstring(), kMaxTextBytes);
    if (!text.empty()) {
      const std::optional<int> nation = ParseDecimalText(text);
      trace.Write(L"Debug_Nation = \"%ls\"\n", text.c_str());
      if (nation) return *nation;
    }
  }
  CRegistryKey geo;
  if (geo.Open(HKEY_CURRENT_USER, kGeoKey)) {
    const std::wstring text = geo.ReadString(L"Nation", std::wstring(), kMaxTextBytes);
    trace.Write(L"Nation = \"%ls\"\n", text.c_str());
    if (const std::optional<int> nation = ParseDecimalText(text)) return *nation;
  }
  return -1;
}

// This reads the debug key below HKEY_LOCAL_MACHINE, while GetUserNation reads the one below
// HKEY_CURRENT_USER.
CsicDate TodayForNotice() {
  CTraceScope trace(L"TodayForNotice");
  CRegistryKey debug;
  if (debug.Open(HKEY_LOCAL_MACHINE, kDebugKey)) {
    const std::wstring text = debug.ReadString(L"DebugSysTimeStr", std::wstring(), kMaxTextBytes);
    if (!text.empty()) {
      // A debug text that does not parse is traced with " : not a date" and is ignored, so the
      // system date is used.
      const std::optional<CsicDate> date = ParseCsicDate(text);
      trace.Write(L"DebugSysTimeStr = \"%ls\"%ls\n", text.c_str(), date ? L"" : L" : not a date");
      if (date) return *date;
    }
  }
  SYSTEMTIME now{};
  // GetSystemTime gives UTC, so near midnight the date can differ from the local calendar day.
  GetSystemTime(&now);
  return CsicDate{now.wYear, now.wMonth, now.wDay};
}

std::optional<CsicDate> ReadLastCheck(const std::wstring& monitorKey) {
  CTraceScope trace(L"ReadLastCheck");
  CRegistryKey key;
  // An empty key name returns nothing without touching the registry.
  if (monitorKey.empty() || !key.Open(HKEY_CURRENT_USER, monitorKey.c_str())) return std::nullopt;
  const std::wstring text = key.ReadString(L"CsicLastCheck", std::wstring(), kMaxTextBytes);
  if (text.empty()) return std::nullopt;
  const std::optional<CsicDate> date = ParseCsicDate(text);
  trace.Write(L"CsicLastCheck = \"%ls\"%ls\n", text.c_str(), date ? L"" : L" : not a date");
  return date;
}

bool WriteLastCheck(const std::wstring& monitorKey, const CsicDate& date) {
  CTraceScope trace(L"WriteLastCheck");
  CRegistryKey key;
  // The key is opened for setting values only. Failing to open it is traced and returns false.
  if (monitorKey.empty() || !key.Open(HKEY_CURRENT_USER, monitorKey.c_str(), KEY_SET_VALUE)) {
    trace.Write(L"Error : monitoring key \"%ls\" not opened\n", monitorKey.c_str());
    return false;
  }
  // This writes the same comma form that ParseCsicDate reads back in ReadLastCheck.
  const std::wstring text = FormatCsicDate(date);
  trace.Write(L"CsicLastCheck = \"%ls\"\n", text.c_str());
  return key.WriteString(L"CsicLastCheck", text.c_str());
}
