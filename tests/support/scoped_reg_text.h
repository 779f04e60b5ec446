// A registry string value for the life of the object (nullptr: absent);
// the value that was there before comes back afterwards. The key is made
// when missing and stays.
//
//   stmtest::ScopedRegText nation(HKEY_CURRENT_USER, L"Software\\Velmo\\Tesk\\Debug", L"Debug_Nation", L"11");
//   nation.Set(L"244");
// Header-only.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

namespace stmtest {

class ScopedRegText {
 public:
  ScopedRegText(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value) : m_name(name) {
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    wchar_t previous[256] = {};
    DWORD size = sizeof(previous) - sizeof(wchar_t);
    m_hadPrevious = RegQueryValueExW(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &size) ==
                    ERROR_SUCCESS;
    m_previous = previous;
    Set(value);
  }
  ~ScopedRegText() {
    Set(m_hadPrevious ? m_previous.c_str() : nullptr);
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  ScopedRegText(const ScopedRegText&) = delete;
  ScopedRegText& operator=(const ScopedRegText&) = delete;

  void Set(const wchar_t* value) {
    if (m_key == nullptr) return;
    if (value != nullptr)
      RegSetValueExW(m_key, m_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    else
      RegDeleteValueW(m_key, m_name.c_str());
  }

 private:
  HKEY m_key = nullptr;
  std::wstring m_name;
  std::wstring m_previous;
  bool m_hadPrevious = false;
};

}  // namespace stmtest
