// Machine-wide key holder: reads keys below HKEY_LOCAL_MACHINE. While the
// driver access module is bound, opening, reading and closing go through the
// module's registry functions (ordinals 4, 11, 7); otherwise through the
// system registry.
//
//   CMachineKey key;
//   if (key.Open(L"Software\\VELMO\\QVPrinter")) value = key.ReadDword(L"Name", 0);
#pragma once
#include <windows.h>

#include <string>

class CMachineKey {
 public:
  CMachineKey() = default;
  ~CMachineKey() { Close(); }
  CMachineKey(const CMachineKey&) = delete;
  CMachineKey& operator=(const CMachineKey&) = delete;

  // Opens the key for reading (KEY_READ). A key opened through the module
  // keeps the module bound until it is closed.
  bool Open(const wchar_t* subKey);
  // Opens the key through the system registry first; when that fails, a
  // second time as Open does (through the module when one is bound). A
  // driver's installer may have written a key only its module can reach.
  bool OpenDirectFirst(const wchar_t* subKey);
  void Close();
  bool IsOpen() const { return m_hKey != nullptr; }

  // The text of a string value; the default when the key is not open or the
  // value is missing or not a string.
  std::wstring ReadString(const wchar_t* valueName, const std::wstring& defaultValue = std::wstring()) const;
  // A 32-bit value; the default when missing.
  DWORD ReadDword(const wchar_t* valueName, DWORD defaultValue) const;

 private:
  LONG Query(const wchar_t* valueName, DWORD* type, BYTE* data, DWORD* size) const;

  HKEY m_hKey = nullptr;
  bool m_viaModule = false;  // opened through the driver access module
};
