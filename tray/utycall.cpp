// Utility calls on a worker thread (utycall.h).
#include "tray/utycall.h"

#include <process.h>

#include <cwctype>

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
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
  // The frame waits in WM_DESTROY; a worker still running here would read
  // freed fields, so wait for it whatever path ends the agent.
  if (m_hThread) WaitForSingleObject(m_hThread.Get(), INFINITE);
}

std::wstring CUtyCall::SemaphoreName(const std::wstring& printer) {
  std::wstring name = printer;
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  return name;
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
  // The previous worker gave the semaphore back just before it ended.
  if (m_hThread) WaitForSingleObject(m_hThread.Get(), INFINITE);
  m_hThread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CUtyCall::UtyCallMain, this, 0, nullptr)));
  if (!m_hThread) {
    // Without a worker nobody would give the semaphore back.
    SimpleLogWrite(L"no utility worker");
    release();
    return false;
  }
  return true;
}

unsigned __stdcall CUtyCall::UtyCallMain(void* self) {
  auto* call = static_cast<CUtyCall*>(self);
  {
    CScopedModule library(LoadModuleSafely(call->m_szLibrary));
    const char* name = UtilityExport(call->m_nFunction);
    auto function =
        library && name != nullptr ? reinterpret_cast<UtilityFn>(GetProcAddress(library.Get(), name)) : nullptr;
    if (function != nullptr) function(call->m_szPrinterName, call->m_szText2, call->m_szText1, call->m_szText3);
  }
  ReleaseSemaphore(call->m_hSemaphore.Get(), 1, nullptr);
  return 0;
}

void CUtyCall::WaitForCalls() {
  if (!m_hSemaphore) return;
  if (WaitForSingleObject(m_hSemaphore.Get(), INFINITE) == WAIT_OBJECT_0) {
    ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
  }
}
