// A driver's ink monitor template below HKEY_LOCAL_MACHINE and a monitoring
// key below HKEY_CURRENT_USER unique to the test process, both removed
// after each test.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace icjptest {

class IcJpFixture : public ::testing::Test {
 protected:
  // driver: the driver whose template the tests write; a name unique to
  // the process when empty.
  explicit IcJpFixture(std::wstring driver = std::wstring()) : m_driver(std::move(driver)) {}
  void SetUp() override;
  void TearDown() override;

  const wchar_t* Driver() const { return m_driver.c_str(); }
  const wchar_t* MonitorKey() const { return m_monitorKey.c_str(); }
  // Writes the template's "Initialize" and "Disable".
  void WriteTemplate(DWORD initialize, DWORD disable) const;
  bool UserKeyExists() const;

 private:
  std::wstring m_driver;
  std::wstring m_monitorKey;
};

}  // namespace icjptest
