#include "core/statuswindow/printqueue.h"

#include <shellapi.h>
#include <shlobj.h>

#include <atomic>

#include "core/comm/sehguard.h"
#include "foundation/diaglog.h"

namespace {
std::atomic<printqueue_testing::InvokePrinterCommandFn> g_invoke{nullptr};
}  // namespace

namespace printqueue_testing {
void SetInvokePrinterCommand(InvokePrinterCommandFn fn) { g_invoke.store(fn); }
}  // namespace printqueue_testing

bool OpenPrintQueueWindow(HWND owner, const std::wstring& printerName) {
  CTraceScope trace(L"OpenPrintQueueWindow");
  printqueue_testing::InvokePrinterCommandFn invoke = g_invoke.load();
  if (invoke == nullptr) invoke = &SHInvokePrinterCommandW;
  // A shell without the command (a stub that raises) must not take the
  // calling program down with it.
  const auto result =
      seh::Guarded([&] { return invoke(owner, PRINTACTION_OPEN, printerName.c_str(), nullptr, TRUE); });
  if (!result) {
    trace.Write(L"Exception Error : SHInvokePrinterCommandW (0x%08lX)\n", seh::LastExceptionCode());
    return false;
  }
  trace.Write(L"SHInvokePrinterCommandW : %d\n", static_cast<int>(*result));
  return true;
}
