// Genuine-cartridge check exports: the driver and its companion programs
// check the cartridges before printing; a failed cartridge shows the notice.
#include <string>

#include "core/consumables/csiccodes.h"
#include "core/consumables/genuinecheck.h"
#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "foundation/diaglog.h"

namespace {
// Passed as the last argument of ProcMain by both exports, so the ANSI and wide entry points call
// the check in the same way.
constexpr int kShowWindow = 1;
}  // namespace

LONG WINAPI PrCheckGenuineCartridgeA(LPCSTR pszPrinterName, GenuineCheckResult* pResult, void* pDetail,
                                     DWORD* pdwDetailSize) {
  // An exception that escapes the body answers csic::kNoBinding, the same failure code the wide
  // export gives.
  return GuardedExport(L"PrCheckGenuineCartridgeA()", static_cast<LONG>(csic::kNoBinding), [&]() -> LONG {
    CTraceScope trace(L"PrCheckGenuineCartridgeA()");
    std::wstring name;
    if (pszPrinterName != nullptr) {
      // With a null buffer the call returns the needed length in wide characters, terminator
      // included; for "AB" that is 3. Zero means the conversion failed, and the name then stays
      // empty.
      const int length = MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, nullptr, 0);
      if (length > 0) {
        name.assign(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, name.data(), length);
        // Drops the terminator that length counted, so "AB" leaves a string of size 2.
        name.resize(static_cast<size_t>(length) - 1);
      }
    }
    // A null ANSI name stays null rather than becoming an empty string, so ProcMain gets the same
    // input the wide export would pass it.
    const LONG result = CCheckGenuineCartridge::ProcMain(pszPrinterName != nullptr ? name.c_str() : nullptr, pResult,
                                                         pDetail, pdwDetailSize, kShowWindow);
    trace.Write(L"result %d\n", static_cast<int>(result));
    return result;
  });
}

LONG WINAPI PrCheckGenuineCartridgeW(LPCWSTR pszPrinterName, GenuineCheckResult* pResult, void* pDetail,
                                     DWORD* pdwDetailSize) {
  return GuardedExport(L"PrCheckGenuineCartridgeW()", static_cast<LONG>(csic::kNoBinding), [&]() -> LONG {
    CTraceScope trace(L"PrCheckGenuineCartridgeW()");
    const LONG result =
        CCheckGenuineCartridge::ProcMain(pszPrinterName, pResult, pDetail, pdwDetailSize, kShowWindow);
    trace.Write(L"result %d\n", static_cast<int>(result));
    return result;
  });
}
