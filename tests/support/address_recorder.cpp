#include "tests/support/address_recorder.h"

#include "foundation/settings.h"
#include "tests/support/test_paths.h"

namespace stmtest {

namespace {

// Wine's HKEY_CLASSES_ROOT shows the machine's classes only (a per-user
// class does not override it), so the handler is set there, and put back.
constexpr const wchar_t* kSchemes[] = {L"http", L"https"};

std::wstring CommandKey(const wchar_t* scheme) {
  return std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
}

}  // namespace

ScopedAddressRecorder::ScopedAddressRecorder() : ScopedEnvFile(L"SXOPEN_JOURNAL", L"sxa") {
  const std::wstring command = L"\"" + ProgramFolder() + L"sxopen.exe\" \"%1\"";
  for (size_t i = 0; i < 2; ++i) {
    Saved& saved = m_saved[i];
    saved.key = CommandKey(kSchemes[i]);
    CRegistryKey key;
    saved.existed = key.Open(HKEY_LOCAL_MACHINE, saved.key.c_str());
    if (saved.existed) saved.command = key.ReadString(L"");
    key.Close();
    if (key.Create(HKEY_LOCAL_MACHINE, saved.key.c_str())) key.WriteString(L"", command.c_str());
  }
}

ScopedAddressRecorder::~ScopedAddressRecorder() {
  for (const Saved& saved : m_saved) {
    CRegistryKey key;
    if (saved.existed) {
      if (key.Open(HKEY_LOCAL_MACHINE, saved.key.c_str(), kRegFullAccess)) key.WriteString(L"", saved.command.c_str());
    } else {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, saved.key.substr(0, saved.key.find(L"\\shell")).c_str());
    }
  }
}

}  // namespace stmtest
