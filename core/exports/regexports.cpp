// Exports that keep a printer's monitoring key: the driver's printer module
// is asked for PrSetRegDefaultValue whenever an entry is created, and the
// driver calls PrReleaseRegistry to check that a printer can be served.
#include <string>

#include "core/include/monicore.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"

namespace {
bool IsEmpty(LPCWSTR text) { return text == nullptr || text[0] == L'\0'; }
}  // namespace

LONG WINAPI PrSetRegDefaultValue(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                 LPCWSTR pszModelID, LPCWSTR pszModelDataFile) {
  CTraceScope trace(L"PrSetRegDefaultValue()");
  std::wstring dataFile = IsEmpty(pszModelDataFile) ? std::wstring() : std::wstring(pszModelDataFile);
  if (dataFile.empty() && !IsEmpty(pszModelID)) {
    dataFile = GetModelDataFile(IsEmpty(pszDriverName) ? L"" : pszDriverName, pszModelID,
                                IsEmpty(pszPrinterName) ? L"" : pszPrinterName);
  }
  CBaseInfo& info = BaseInfo();
  if (info.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID,
                                 dataFile.empty() ? nullptr : dataFile.c_str(), nullptr, nullptr, nullptr) < 0) {
    trace.Write(L"Error : SetPrinterInformation\n");
    return 1;
  }
  // The file given or found above, as the record took it (a path too long
  // for the record is not used).
  dataFile = info.m_szModelDataFile;
  const std::wstring model = info.m_szModelID;

  const bool byPort = IsEmpty(pszPrinterName);
  LPCWSTR name = byPort ? pszPortName : pszPrinterName;
  if (IsEmpty(name)) {
    trace.Write(L"Error : neither printer nor port name\n");
    return 1;
  }
  wchar_t entryPath[kMaxText] = {};
  if (GetTargetPrnKey(name, byPort, entryPath, kMaxText) != kTargetFound) {
    trace.Write(L"Error : no monitoring key for %ls\n", name);
    return 1;
  }
  int result = WriteEntryDefaults(entryPath, model.c_str(), dataFile.c_str());
  trace.Write(L"%ls : %d\n", entryPath, result);
  return result == 0 ? 0 : (result == 4 ? 4 : 1);
}

LONG WINAPI PrReleaseRegistry(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                              LPCWSTR pszModelID) {
  CTraceScope trace(L"PrReleaseRegistry()");
  int state = BaseInfo().SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID, nullptr,
                                               nullptr, nullptr, nullptr);
  trace.Write(L"state %d\n", state);
  return state < 0 ? 1 : 0;
}
