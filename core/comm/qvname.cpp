#include "core/comm/qvname.h"

#include <windows.h>

#include <cwchar>

#include "foundation/diaglog.h"

bool QvNameToAnsi(const wchar_t* name, std::string& ansi) {
  ansi.clear();
  if (name == nullptr) return false;
  size_t length = wcslen(name);
  if (length == 0 || length > 0x3FFFFFFF) return false;
  ansi.assign(length * 2 + 1, '\0');
  int written = WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(length), ansi.data(),
                                    static_cast<int>(length * 2), nullptr, nullptr);
  if (written <= 0) {
    DWORD error = GetLastError();
    CTraceScope trace(L"QvNameToAnsi");
    trace.Write(L"Error : WideCharToMultiByte %lu\n", static_cast<unsigned long>(error));
    ansi.clear();
    return false;
  }
  return true;
}
