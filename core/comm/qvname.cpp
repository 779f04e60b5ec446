#include "core/comm/qvname.h"

#include <windows.h>

#include <cwchar>

#include "foundation/diaglog.h"

bool QvNameToAnsi(const wchar_t* name, std::string& ansi) {
  ansi.clear();
  if (name == nullptr) return false;
  size_t length = wcslen(name);
  if (length == 0 || length > 0x3FFFFFFF) return false;
  // A character the code page lacks would come out as '?' or as a look-alike,
  // and the library would be asked about another printer's name: such a
  // name does not convert. (A UTF-8 code page holds every name.)
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lossy = FALSE;
  const int capacity = static_cast<int>(length * (utf8 ? 3 : 2));
  ansi.assign(static_cast<size_t>(capacity) + 1, '\0');
  int written = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, name, static_cast<int>(length),
                                    ansi.data(), capacity, nullptr, utf8 ? nullptr : &lossy);
  if (written <= 0 || lossy) {
    DWORD error = written <= 0 ? GetLastError() : ERROR_NO_UNICODE_TRANSLATION;
    CTraceScope trace(L"QvNameToAnsi");
    trace.Write(L"Error : WideCharToMultiByte %lu\n", static_cast<unsigned long>(error));
    ansi.clear();
    return false;
  }
  return true;
}
