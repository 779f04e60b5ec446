// Utility calls on a worker thread (utycall.h).
#include "tray/utycall.h"

#include <cwctype>

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/objectname.h"
#include "foundation/safeload.h"
#include "foundation/simplelog.h"

namespace {

using UtilityFn = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);

// The utility functions by number; only 1, 2, 3 and 11 are called.
const char* UtilityExport(int number) {
  switch (number) {
    case 1: return "UtPrintNozzleTestPatternW";
    case 2: return "UtCleanHeadW";
    case 3: return "UtAlignGapW";
    case 11: return "UtAutoCleanHeadW";
    default: return nullptr;
  }
}

}  // namespace

CUtyCall::~CUtyCall() {
  // The frame waits in WM_DESTROY; a call still running here would read
  // freed fields, so wait for it whatever path ends the agent.
  m_worker.Stop(INFINITE);
}

std::wstring CUtyCall::SemaphoreName(const std::wstring& printer) {
  return KernelObjectName(nullptr, printer);
}

int CUtyCall::IsUtyCallMenu(const std::wstring& driver, const std::wstring& printer, const std::wstring& model,
                            const std::wstring& command) {
  CTraceScope trace(L"CUtyCall::IsUtyCallMenu");
  if (driver.empty() || model.empty() || command.empty()) return 0;
  const std::wstring profile = GetDriverFile(L"Profile", std::wstring(), driver, printer);
  if (profile.empty()) return 0;
  const std::wstring marker = ReadIniText(profile, model.c_str(), L"UTILITY");
  return !marker.empty() && command.find(marker) != std::wstring::npos ? 1 : 0;
}

bool CUtyCall::StartUtyCall(const std::wstring& printer, const std::wstring& command) {
  CTraceScope trace(L"CUtyCall::StartUtyCall");
  if (!m_hSemaphore) {
    m_hSemaphore.Reset(CreateSemaphoreW(nullptr, 1, 1, SemaphoreName(printer).c_str()));
    if (!m_hSemaphore) {
      SimpleLogWriteNumber(L"CreateSemaphore error", static_cast<int>(GetLastError()));
      return false;
    }
  }
  if (WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) {
    SimpleLogWrite(L"a utility call is running");
    return false;
  }
  auto release = [this] { ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr); };
  const size_t option = command.find(L" /U");
  const std::wstring library = option == std::wstring::npos ? std::wstring() : command.substr(0, option);
  if (!CopyToFixedText(printer, m_szPrinterName, 260) || library.empty() ||
      !CopyToFixedText(library, m_szLibrary, 260)) {
    release();
    return false;
  }
  // The decimal number after " /U"; none is function 0, which calls nothing.
  m_nFunction = 0;
  for (size_t i = option + 3; i < command.size() && iswdigit(command[i]) && m_nFunction < 100000; ++i) {
    m_nFunction = m_nFunction * 10 + (command[i] - L'0');
  }
  if (!m_worker.Start([this](CWorkerRun& run) { UtyCallMain(run); })) {
    // Without a worker nobody would give the semaphore back.
    SimpleLogWrite(L"no utility worker");
    release();
    return false;
  }
  return true;
}

void CUtyCall::UtyCallMain(CWorkerRun& run) {
  {
    CScopedModule library(LoadModuleSafely(m_szLibrary));
    const char* name = UtilityExport(m_nFunction);
    auto function =
        library && name != nullptr ? reinterpret_cast<UtilityFn>(GetProcAddress(library.Get(), name)) : nullptr;
    if (function != nullptr) function(m_szPrinterName, m_szText2, m_szText1, m_szText3);
  }
  // The next call may start as soon as the semaphore is free again.
  run.Finish();
  ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
}

void CUtyCall::WaitForCalls() {
  if (!m_hSemaphore) return;
  if (WaitForSingleObject(m_hSemaphore.Get(), INFINITE) == WAIT_OBJECT_0) {
    ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
  }
}
