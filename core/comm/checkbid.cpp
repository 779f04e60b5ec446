#include "core/comm/checkbid.h"

#include <cwchar>

#include "core/comm/sagentlib.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/machinekey.h"
#include "foundation/scopedwin.h"

namespace {

bool ContainsNoCase(const std::wstring& text, const wchar_t* part) {
  std::wstring upper = text;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  return upper.find(part) != std::wstring::npos;
}

bool IsDecimalDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Both string types hold text; the data is compared as stored, unexpanded.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The 32-bit AllowMonitoring value of a machine-wide key is not 0; false
// when the key or the value is missing.
bool AllowMonitoringValue(const wchar_t* keyPath, CTraceScope& trace) {
  CMachineKey key;
  if (!key.Open(keyPath)) {
    trace.Write(L"%ls : no key\n", keyPath);
    return false;
  }
  DWORD value = key.ReadDword(L"AllowMonitoring", 0);
  trace.Write(L"%ls AllowMonitoring : %lu\n", keyPath, static_cast<unsigned long>(value));
  return value != 0;
}

}  // namespace

CCheckBid::CCheckBid(const wchar_t* driverName, const wchar_t* printerName) {
  CTraceScope trace(L"CCheckBid::CCheckBid");
  JudgementBiDirectionalModule(driverName, printerName);
}

int CCheckBid::JudgementBiDirectionalModule(const wchar_t* driverName, const wchar_t* printerName) {
  CTraceScope trace(L"CCheckBid::JudgementBiDirectionalModule");
  m_nGeneration = 1;
  m_szDriverName = driverName != nullptr ? driverName : L"";
  m_szPrinterName = printerName != nullptr ? printerName : L"";
  if (m_szDriverName.empty() || m_szPrinterName.empty()) return m_nGeneration;

  DWORD version = GetLibraryGeneration(m_szDriverName, m_szPrinterName);
  if (version != 0) {
    m_nGeneration = version >= 4 ? 4 : static_cast<int>(version);
  } else {
    // Library file names are compared as Windows compares them: in any case.
    std::wstring file = GetDriverString(L"QVAPI32", m_szDriverName, m_szPrinterName);
    if (ContainsNoCase(file, L"QVAPI4"))
      m_nGeneration = 4;
    else if (ContainsNoCase(file, L"QVAPI3"))
      m_nGeneration = 3;
    else if (ContainsNoCase(file, L"QVAPI2"))
      m_nGeneration = 2;
  }
  trace.Write(L"%ls : QVAPI_VERSION %lu, generation %d\n", m_szDriverName.c_str(),
              static_cast<unsigned long>(version), m_nGeneration);
  return m_nGeneration;
}

BOOL CCheckBid::CheckAllowMonitoring() {
  CTraceScope trace(L"CCheckBid::CheckAllowMonitoring");
  switch (m_nGeneration) {
    case 4: {
      if (GetDriverDword(L"SAgentType", m_szDriverName, m_szPrinterName) == 1) {
        std::wstring path = GetDriverString(L"SAgentControlDll", m_szDriverName, m_szPrinterName);
        CSAgentLibrary agent;
        if (!path.empty() && agent.Load(path)) {
          int state = 0;
          int result = agent.CheckSAgent(m_szDriverName, &state);
          trace.Write(L"CheckSAgent : %d, state %d\n", result, state);
          return (state == 1 || state == 2) ? TRUE : FALSE;
        }
      }
      return AllowMonitoringValue(kSAgent4Key, trace) ? TRUE : FALSE;
    }
    case 3:
      return FALSE;
    case 2:
      return AllowMonitoringValue(kSAgent2Key, trace) ? TRUE : FALSE;
    default: {
      CMachineKey key;
      BOOL exists = key.Open(kSAgentKey) ? TRUE : FALSE;
      trace.Write(L"%ls : %ls\n", kSAgentKey, exists ? L"present" : L"missing");
      return exists;
    }
  }
}

bool IsRequestRouterShareValue(const wchar_t* name, const wchar_t* data) {
  if (name == nullptr || data == nullptr) return false;
  if (wcslen(name) != 5 || wcsstr(name, L"QVP") == nullptr) return false;
  if (!IsDecimalDigit(name[3]) || !IsDecimalDigit(name[4])) return false;
  return _wcsicmp(data, L"SHARE") == 0;
}

BOOL CCheckBid::CheckRequestRouterShare() {
  CTraceScope trace(L"CCheckBid::CheckRequestRouterShare");
  CScopedKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRequestRouterKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    trace.Write(L"%ls : no key\n", kRequestRouterKey);
    return FALSE;
  }
  // Every value the key holds is visited once; the bound only keeps a key
  // that changes under us from running the loop on.
  for (DWORD index = 0; index < 0x10000; ++index) {
    wchar_t name[16] = {};
    DWORD nameLength = 16;
    DWORD type = 0;
    LONG result = RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, nullptr, nullptr);
    // A name too long for the buffer cannot be a QVPnn name: skip it rather
    // than let it hide the values after it.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS || name[0] == L'\0') break;
    if (!IsText(type) || wcslen(name) != 5) continue;
    wchar_t data[32] = {};
    DWORD dataSize = sizeof(data) - sizeof(wchar_t);  // up to 31 characters, always terminated
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
            ERROR_SUCCESS ||
        !IsText(type))
      continue;
    if (IsRequestRouterShareValue(name, data)) {
      trace.Write(L"%ls = %ls : shared\n", name, data);
      return TRUE;
    }
  }
  return FALSE;
}
