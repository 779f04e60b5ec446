// Exports of ink ordering: the ink order dialog of the driver's ordering
// program (PrPurvexPopUp), the ordering program started for every printer of
// a driver (PrPurvexSameDrvs) and the link lookup for the driver's programs
// (PrGetGoVelmoUrl).
#include <optional>
#include <string>

#include "core/exports/exportguard.h"
#include "core/exports/getprinterstatus.h"
#include "core/include/monicore.h"
#include "core/inkorder/inkorderlaunch.h"
#include "core/inkorder/linklookup.h"
#include "core/inkorder/printerlevels.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/scopedwin.h"

namespace {

// Turns a null wide pointer into an empty string, so neither the ink order call nor the log ever
// holds a null.
std::wstring Text(LPCWSTR text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// One status reply of the record's printer, read the one-shot way and
// decoded.
std::optional<StatusBuff> ReadPrinterRecord() {
  CTraceScope trace(L"ReadPrinterRecord");
  CGetPrinterStatus query;
  HGLOBAL reply = nullptr;
  // Queries the printer named in the process's printer record, which PrGetGoVelmoUrl fills through
  // SetPrinterInformation before the lookup.
  const LONG length = query.ProcMain(BaseInfo().m_szPrinterName, &reply);
  // The block is owned here and freed on every return, including when a block was allocated but
  // the length is zero or below.
  CScopedGlobal owner(reply);
  if (length <= 0 || !owner) {
    trace.Write(L"no status reply : %d\n", static_cast<int>(length));
    return std::nullopt;
  }
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(owner.Get()));
  if (bytes == nullptr) return std::nullopt;
  // The channel and mode of this query, together with the record's model data file, decide how the
  // reply is decoded; the block is unlocked before the record is returned.
  std::optional<StatusBuff> record =
      StatusRecordOfReply(query.Channel(), query.ChannelMode(), bytes, length, BaseInfo().m_szModelDataFile);
  GlobalUnlock(owner.Get());
  return record;
}

}  // namespace

LONG WINAPI PrPurvexPopUp(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName, LPCWSTR pszModelID,
                          const InkOrderParams* pParams) {
  return GuardedExport(L"PrPurvexPopUp()", 1L, [&] {
    CTraceScope trace(L"PrPurvexPopUp()");
    InkOrderCall call;
    call.printerName = Text(pszPrinterName);
    call.driverName = Text(pszDriverName);
    call.portName = Text(pszPortName);
    call.modelId = Text(pszModelID);
    if (pParams != nullptr) {
      call.orderMode = Text(pParams->pszOrderMode);
      call.inkLeft = Text(pParams->pszInkLeft);
      call.notifyCodes = Text(pParams->pszNotifyCode);
      call.inkCodes = Text(pParams->pszInkCode);
    }
    trace.Write(L"Printer : %ls, Mode : %ls\n", call.printerName.c_str(), call.orderMode.c_str());
    // The binding lives until the lambda returns, so it covers both the record fill and the ink
    // order call.
    CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, call.driverName);
    // Without parameters, the printer record is not filled and nothing is launched. Every path
    // answers 1, so the caller cannot tell success from failure.
    if (pParams == nullptr || BaseInfo().SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName,
                                                               pszModelID, nullptr, nullptr, nullptr, nullptr) < 0) {
      trace.Write(L"Error : the printer cannot be served\n");
      return 1L;
    }
    CallInkOrder2(call);
    return 1L;
  });
}

LONG WINAPI PrPurvexSameDrvs(LPCWSTR pszDriverName, LPCWSTR pszModelID, LPCWSTR pszMode) {
  return GuardedExport(L"PrPurvexSameDrvs()", 1L, [&] {
    CTraceScope trace(L"PrPurvexSameDrvs()");
    trace.Write(L"Driver : %ls, Mode : %ls\n", Text(pszDriverName).c_str(), Text(pszMode).c_str());
    CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, Text(pszDriverName));
    ExecuteInkOrderWithSameDrivers(Text(pszDriverName), Text(pszModelID), Text(pszMode));
    return 1L;
  });
}

LONG WINAPI PrGetGoVelmoUrl(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName, LPCWSTR pszModelID,
                            DWORD dwCategory, LPCWSTR pszAdditional, DWORD* pdwSize, LPWSTR pszUrl) {
  // An escaped exception answers kLinkNone, the same code given for a missing size pointer or a
  // link the lookup cannot find.
  return GuardedExport(L"PrGetGoVelmoUrl()", kLinkNone, [&] {
    CTraceScope trace(L"PrGetGoVelmoUrl()");
    trace.Write(L"Printer : %ls, Driver : %ls, Category : %lu\n", Text(pszPrinterName).c_str(),
                Text(pszDriverName).c_str(), static_cast<unsigned long>(dwCategory));
    CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, Text(pszDriverName));
    // Without a size pointer there is no way to report a length, so the printer record is not even
    // filled.
    if (pdwSize == nullptr) return kLinkNone;
    if (BaseInfo().SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID, nullptr, nullptr,
                                         nullptr, nullptr) < 0) {
      return kLinkNoPrinter;
    }
    std::wstring link;
    // ReadPrinterRecord is passed uncalled; LookUpLink decides whether the printer is queried.
    if (!LookUpLink(dwCategory, Text(pszAdditional), &ReadPrinterRecord, link)) return kLinkNone;
    // The copy's result answers the export. *pdwSize is logged after the copy because the copy may
    // have changed it.
    const LONG result = CopyLinkToCaller(link, pdwSize, pszUrl);
    trace.Write(L"result %d, size %lu\n", static_cast<int>(result), static_cast<unsigned long>(*pdwSize));
    return result;
  });
}
