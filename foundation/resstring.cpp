#include "resstring.h"

std::wstring LoadResourceString(HMODULE module, UINT id) {
  if (!module) return std::wstring();
  // With no buffer LoadString answers a read-only view of the entry.
  const wchar_t* view = nullptr;
  const int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&view), 0);
  if (n <= 0 || !view) return std::wstring();
  std::wstring text(view, static_cast<size_t>(n));
  const size_t zero = text.find(L'\0');
  if (zero != std::wstring::npos) text.resize(zero);
  return text;
}
