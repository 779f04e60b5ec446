/*
 * Registry state for the ink monitor tests. SetUp picks a driver name unique to the process when
 * none was given, builds a monitoring key from the process ID under a shared test branch, and
 * deletes anything left over from a previous run at both the HKEY_CURRENT_USER key and the
 * driver's HKEY_LOCAL_MACHINE template. TearDown deletes both again. WriteTemplate creates the
 * template with its two values, and UserKeyExists reports whether the monitor's user key has been
 * created.
 */
#include "tests/consumables/icjp_fixture.h"

#include "core/consumables/icjpkey.h"

namespace icjptest {

namespace {
constexpr wchar_t kTestBranch[] = L"Software\\VELMO\\TeskTest";
}

void IcJpFixture::SetUp() {
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  // A driver name given to the constructor is kept across tests.
  if (m_driver.empty()) m_driver = L"IcJp Test Driver " + id;
  m_monitorKey = std::wstring(kTestBranch) + L"\\IcJp" + id;
  RegDeleteTreeW(HKEY_CURRENT_USER, m_monitorKey.c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(Driver()).c_str());
}

void IcJpFixture::TearDown() {
  RegDeleteTreeW(HKEY_CURRENT_USER, m_monitorKey.c_str());
  // RegDeleteKeyW removes only a key with no subkeys, so the branch stays while another process
  // still has a key under it.
  RegDeleteKeyW(HKEY_CURRENT_USER, kTestBranch);  // only when empty
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(Driver()).c_str());
}

void IcJpFixture::WriteTemplate(DWORD initialize, DWORD disable) const {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(Driver()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, kIcJpInitialize, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&initialize), sizeof initialize);
  RegSetValueExW(key, kIcJpDisable, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disable), sizeof disable);
  RegCloseKey(key);
}

bool IcJpFixture::UserKeyExists() const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

}  // namespace icjptest
