/*
 * Builds the trace line prefix: process and thread ids in uppercase hex, each at least four
 * digits, each ending in ';'.
 */
#include "tests/foundation_diaglog/logtest_util.h"

#include <cwchar>

namespace logtest {

std::wstring ProcessThreadPrefix() {
  wchar_t buffer[32];
  _snwprintf(buffer, 32, L"%04X;%04X;", static_cast<unsigned>(GetCurrentProcessId()),
             static_cast<unsigned>(GetCurrentThreadId()));
  buffer[31] = L'\0';
  return buffer;
}

}  // namespace logtest
