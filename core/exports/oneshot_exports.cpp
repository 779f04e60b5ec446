// One-shot status exports: a raw status reply for any caller, no monitoring.
#include <process.h>

#include <string>

#include "core/exports/getprinterstatus.h"
#include "core/include/monicore.h"
#include "foundation/diaglog.h"

namespace {

// Argument record of PrGetPrinterStatus2's worker thread.
struct StatusThreadArgs {
  const wchar_t* printerName;
  HGLOBAL* phStatus;
  BYTE* pbCartridgeResult;
  LONG result;
};

unsigned __stdcall StatusThreadProc(void* param) {
  CTraceScope trace(L"StatusThreadProc");
  auto* args = static_cast<StatusThreadArgs*>(param);
  CGetPrinterStatus query;
  args->result = query.ProcMain(args->printerName, args->phStatus);
  // The cartridge check answers through this byte; until a check has
  // judged the cartridges it stays at 0 ("not judged").
  if (args->pbCartridgeResult != nullptr) *args->pbCartridgeResult = 0;
  return 0;
}

}  // namespace

LONG WINAPI PrGetPrinterStatus(LPCSTR pszPrinterName, HGLOBAL* phStatus) {
  CTraceScope trace(L"PrGetPrinterStatus()");
  std::wstring name;
  if (pszPrinterName != nullptr) {
    int length = MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, nullptr, 0);
    if (length > 0) {
      name.assign(static_cast<size_t>(length), L'\0');
      MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, name.data(), length);
      name.resize(static_cast<size_t>(length) - 1);
    }
  }
  CGetPrinterStatus query;
  LONG result = query.ProcMain(pszPrinterName != nullptr ? name.c_str() : nullptr, phStatus);
  trace.Write(L"result %d\n", static_cast<int>(result));
  return result;
}

LONG WINAPI PrGetPrinterStatus2(LPCWSTR pszPrinterName, HGLOBAL* phStatus, BYTE* pbCartridgeResult) {
  CTraceScope trace(L"PrGetPrinterStatus2()");
  StatusThreadArgs args = {pszPrinterName, phStatus, pbCartridgeResult, 0};
  uintptr_t thread = _beginthreadex(nullptr, 0, StatusThreadProc, &args, 0, nullptr);
  if (thread == 0) {
    trace.Write(L"Error : _beginthreadex %d\n", errno);
    return oneshot::kThreadFailed;
  }
  WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  trace.Write(L"result %d\n", static_cast<int>(args.result));
  return args.result;
}

void WINAPI PrReleasePrinterStatus(HGLOBAL hStatus) {
  CTraceScope trace(L"PrReleasePrinterStatus()");
  if (hStatus == nullptr) return;
  if (GlobalFree(hStatus) != nullptr) trace.Write(L"Error : GlobalFree %u\n", GetLastError());
}
