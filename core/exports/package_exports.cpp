// The package pop-up export (PrPackagePopUp), called by the driver's ink
// monitor program.
#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "core/inkorder/packagepopup.h"
#include "foundation/diaglog.h"

// Each null argument becomes an empty string before CallPackagePopUp.
int WINAPI PrPackagePopUp(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName, LPCWSTR pszModelID,
                          LPCWSTR pszInkNumber, LPCWSTR pszInkStatus) {
  GuardedExport(L"PrPackagePopUp()", [&] {
    CTraceScope trace(L"PrPackagePopUp()");
    auto text = [](LPCWSTR value) { return std::wstring(value != nullptr ? value : L""); };
    CallPackagePopUp({text(pszPrinterName), text(pszDriverName), text(pszPortName), text(pszModelID),
                      text(pszInkNumber), text(pszInkStatus)});
  });
  // The answer is 1 whatever happens, even when GuardedExport caught a failure.
  return 1;
}
