// Opening web addresses (weblink.h).
#include "weblink.h"

#include <cwctype>

#include "diaglog.h"
#include "shellopen.h"

bool IsWebAddress(const std::wstring& text) {
  auto startsWith = [&](const wchar_t* scheme) {
    size_t i = 0;
    for (; scheme[i] != L'\0'; ++i) {
      if (i >= text.size() || std::towlower(text[i]) != scheme[i]) return false;
    }
    return text.size() > i;
  };
  return startsWith(L"http://") || startsWith(L"https://");
}

bool OpenWebAddress(HWND owner, const std::wstring& address) {
  CTraceScope trace(L"OpenWebAddress");
  if (!IsWebAddress(address)) {
    trace.Write(L"Error : not an http or https address : %ls\n", address.c_str());
    return false;
  }
  return ShellOpener().OpenDocument(owner, address) > 32;
}
