// Exports that keep a printer's monitoring key: the driver's printer module
// is asked for PrSetRegDefaultValue whenever an entry is created, and the
// driver calls PrReleaseRegistry to check that a printer can be served.
#include <string>

#include "core/exports/exportguard.h"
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
  return GuardedExport(L"PrSetRegDefaultValue()", 1L, [&]() -> LONG {
    CTraceScope trace(L"PrSetRegDefaultValue()");
    const CPrinterIdentity printer{pszPrinterName, pszDriverName, pszPortName, pszModelID,
                                   IsEmpty(pszModelDataFile) ? nullptr : pszModelDataFile};
    return SetPrinterEntryDefaults(printer);
  });
}

LONG WINAPI PrReleaseRegistry(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                              LPCWSTR pszModelID) {
  return GuardedExport(L"PrReleaseRegistry()", 1L, [&]() -> LONG {
    CTraceScope trace(L"PrReleaseRegistry()");
    int state = BaseInfo().SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID, nullptr,
                                                 nullptr, nullptr, nullptr);
    trace.Write(L"state %d\n", state);
    return state < 0 ? 1 : 0;
  });
}
