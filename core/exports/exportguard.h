// No C++ exception crosses an export: the caller (a printer driver, a
// front-end) knows nothing of them, and one that escapes would end its
// process. Each export runs its body through GuardedExport, which logs the
// exception and answers the export's failure code instead.
//
//   LONG WINAPI PrGetChannel(DWORD* pdwChannel) {
//     return GuardedExport(L"PrGetChannel()", 1L, [&] { ... return 0L; });
//   }
#pragma once
#include <exception>

#include "foundation/diaglog.h"  // LogEscapedException

template <class Result, class Body>
Result GuardedExport(const wchar_t* name, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    LogEscapedException(name, e.what());
  } catch (...) {
    LogEscapedException(name, nullptr);
  }
  return failure;
}

// The same for an export without a result.
template <class Body>
void GuardedExport(const wchar_t* name, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    LogEscapedException(name, e.what());
  } catch (...) {
    LogEscapedException(name, nullptr);
  }
}
