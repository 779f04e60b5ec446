// One-shot status exports: a raw status reply for any caller, no monitoring.
#include <string>

#include "core/consumables/genuinecheck.h"
#include "core/exports/exportguard.h"
#include "core/exports/getprinterstatus.h"
#include "core/include/monicore.h"
#include "foundation/diaglog.h"
#include "foundation/workerthread.h"

// Converts the ANSI printer name to wide text with the system code page and hands it to
// CGetPrinterStatus::ProcMain. A null name stays null instead of becoming empty.
// oneshot::kOutOfMemory is the value given to GuardedExport.
LONG WINAPI PrGetPrinterStatus(LPCSTR pszPrinterName, HGLOBAL* phStatus) {
  return GuardedExport(L"PrGetPrinterStatus()", oneshot::kOutOfMemory, [&]() -> LONG {
    CTraceScope trace(L"PrGetPrinterStatus()");
    std::wstring name;
    if (pszPrinterName != nullptr) {
      // With no output buffer, the call returns the length including the terminating zero. For
      // "ab" that is 3. A failed conversion gives 0, so the name stays empty and ProcMain gets ""
      // rather than null.
      int length = MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, nullptr, 0);
      if (length > 0) {
        name.assign(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, name.data(), length);
        // Drops the terminator that MultiByteToWideChar wrote, so for "ab" the string holds 2
        // characters.
        name.resize(static_cast<size_t>(length) - 1);
      }
    }
    CGetPrinterStatus query;
    LONG result = query.ProcMain(pszPrinterName != nullptr ? name.c_str() : nullptr, phStatus);
    trace.Write(L"result %d\n", static_cast<int>(result));
    return result;
  });
}

// Runs the query on a worker thread but joins it with INFINITE, so the caller blocks just as with
// PrGetPrinterStatus. result is captured by reference and written inside the thread before Join
// returns.
LONG WINAPI PrGetPrinterStatus2(LPCWSTR pszPrinterName, HGLOBAL* phStatus, BYTE* pbCartridgeResult) {
  return GuardedExport(L"PrGetPrinterStatus2()", oneshot::kOutOfMemory, [&]() -> LONG {
    CTraceScope trace(L"PrGetPrinterStatus2()");
    LONG result = 0;
    // The query runs on a thread of its own; the caller waits for it.
    CWorkerThread worker(L"PrGetPrinterStatus2");
    const bool started = worker.Start([&](CWorkerRun&) {
      CTraceScope threadTrace(L"StatusThreadProc");
      result = GuardedExport(L"StatusThreadProc", oneshot::kOutOfMemory, [&] {
        CGetPrinterStatus query;
        return query.ProcMain(pszPrinterName, phStatus);
      });
      // The cartridge check answers through this byte; 0 until it has
      // judged the cartridges.
      if (pbCartridgeResult != nullptr) {
        *pbCartridgeResult = 0;
        *pbCartridgeResult = GuardedExport(L"CheckForStatusQuery", BYTE{0}, [&] {
          // The cartridge check is guarded on its own. A failure there leaves the byte at 0 and
          // does not touch the status result already stored.
          return CCheckGenuineCartridge::CheckForStatusQuery(pszPrinterName);
        });
      }
    });
    // If the thread never started, neither the query nor the cartridge check ran, and
    // pbCartridgeResult is left untouched.
    if (!started) {
      trace.Write(L"Error : no worker thread\n");
      return oneshot::kThreadFailed;
    }
    worker.Join(INFINITE);
    trace.Write(L"result %d\n", static_cast<int>(result));
    return result;
  });
}

void WINAPI PrReleasePrinterStatus(HGLOBAL hStatus) {
  GuardedExport(L"PrReleasePrinterStatus()", [&] {
    CTraceScope trace(L"PrReleasePrinterStatus()");
    if (hStatus == nullptr) return;
    // GlobalFree returns null on success and the same handle on failure, so only a failure is
    // logged.
    if (GlobalFree(hStatus) != nullptr) trace.Write(L"Error : GlobalFree %u\n", GetLastError());
  });
}
