// Utility calls of the tray menu: a driver-defined entry whose command names
// the utility library and a function number ("C:\...\sxuty.dll /U2") runs
// that function on a worker thread. A named semaphore per printer (its name
// with slashes for backslashes) lets one call run at a time, across
// processes; a call made while another runs is dropped.
//
//   if (uty.IsUtyCallMenu(driver, printer, model, command)) uty.StartUtyCall(printer, command);
//   ...
//   uty.WaitForCalls();   // before the agent ends
//
// StartUtyCall and WaitForCalls run on the agent's window thread; the worker
// reads only the fields set before it started.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

class CUtyCall {
 public:
  CUtyCall() = default;
  ~CUtyCall();
  CUtyCall(const CUtyCall&) = delete;
  CUtyCall& operator=(const CUtyCall&) = delete;

  // 1 when the command is a utility call: the model section's UTILITY text
  // (model data file of the driver's Profile setting) occurs in it.
  int IsUtyCallMenu(const std::wstring& driver, const std::wstring& printer, const std::wstring& model,
                    const std::wstring& command);
  // Starts the call on a worker, unless one runs for the printer. True when
  // it was started.
  bool StartUtyCall(const std::wstring& printer, const std::wstring& command);
  // Waits, without limit, until no utility call of the printer runs.
  void WaitForCalls();

  // Name of the printer's semaphore.
  static std::wstring SemaphoreName(const std::wstring& printer);

 private:
  // The worker's body: the call, then the semaphore given back.
  void UtyCallMain(CWorkerRun& run);

  // Passed to the utility function; always empty.
  wchar_t m_szText1[260] = {};
  wchar_t m_szText2[260] = {};
  wchar_t m_szPrinterName[260] = {};
  wchar_t m_szText3[260] = {};
  wchar_t m_szLibrary[260] = {};
  int m_nFunction = 0;
  CScopedHandle m_hSemaphore;
  CWorkerThread m_worker{L"CUtyCall"};  // last: its run uses the fields above
};
