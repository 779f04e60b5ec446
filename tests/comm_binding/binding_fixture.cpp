/*
 * Helpers for the binding tests. The fixture checks before and after each test that the shared
 * CQvApiBase has no users and no module and, at the end, that none of the four library files is
 * still loaded, clearing the printer record's names around it. ScopedMachineKey creates a key
 * under HKEY_LOCAL_MACHINE, remembering which levels were missing and which values it wrote, so
 * its destructor removes those values and then the created keys.
 */
#include "binding_fixture.h"

#include "foundation/baseinfo.h"

namespace bindingtest {

CQvApiBase& Base() { return *CQvApiBase::Instance(); }

bool AnyLibraryLoaded() {
  for (const wchar_t* name : {L"QVAPI.DLL", L"QVAPI2.DLL", L"QVAPI3.DLL", L"QVAPI4.DLL"})
    if (GetModuleHandleW(name) != nullptr) return true;
  return false;
}

void BindingTest::SetRecord(const std::wstring& driver, const std::wstring& printer) {
  CBaseInfo& info = BaseInfo();
  // wcsncpy pads the rest with zeros, so an empty string clears the field.
  wcsncpy(info.m_szDriverName, driver.c_str(), kMaxText - 1);
  wcsncpy(info.m_szPrinterName, printer.c_str(), kMaxText - 1);
}

void BindingTest::SetUp() {
  SetRecord(L"", L"");
  // An assertion here stops the test before it runs on a binding left over from another.
  ASSERT_EQ(0u, Base().GetUserCount()) << "a binding outlived an earlier test";
  ASSERT_EQ(nullptr, Base().GetModule());
}

void BindingTest::TearDown() {
  EXPECT_EQ(0u, Base().GetUserCount());
  EXPECT_EQ(nullptr, Base().GetModule());
  EXPECT_FALSE(AnyLibraryLoaded()) << "library still loaded after its last user";
  SetRecord(L"", L"");
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  // A null handle would name the executable itself, so it yields an empty path instead.
  DWORD length = module != nullptr ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
  return std::wstring(path, length);
}

ScopedMachineKey::ScopedMachineKey(const wchar_t* path) : m_path(path) {
  // Remember each key of the path that does not exist yet, leaf last.
  for (size_t end = 0; end != std::wstring::npos;) {
    end = m_path.find(L'\\', end + 1);
    std::wstring part = m_path.substr(0, end);
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, part.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS)
      RegCloseKey(existing);
    else
      m_createdKeys.push_back(part);
  }
  // If creation fails m_key stays null, and the setters and destructor then do nothing.
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
}

ScopedMachineKey::~ScopedMachineKey() {
  if (m_key == nullptr) return;
  for (const std::wstring& name : m_values) RegDeleteValueW(m_key, name.c_str());
  RegCloseKey(m_key);
  // Deepest key first, since a key with subkeys is not deleted by RegDeleteKeyW.
  for (auto it = m_createdKeys.rbegin(); it != m_createdKeys.rend(); ++it) RegDeleteKeyW(HKEY_LOCAL_MACHINE, it->c_str());
}

void ScopedMachineKey::SetDword(const wchar_t* name, DWORD value) {
  if (m_key == nullptr) return;
  RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  m_values.push_back(name);
}

void ScopedMachineKey::SetString(const wchar_t* name, const wchar_t* value, DWORD type) {
  if (m_key == nullptr) return;
  RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  m_values.push_back(name);
}

}  // namespace bindingtest
