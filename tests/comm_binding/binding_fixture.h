// Shared helpers of the library binding tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/comm/qvapibase.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_paths.h"

namespace bindingtest {

// Every test starts and ends with no binding: nothing loaded, no user.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The printer information record names a driver and printer (empty: none).
  static void SetRecord(const std::wstring& driver, const std::wstring& printer);
};

CQvApiBase& Base();

// Whether any of the four library files is loaded in this process.
bool AnyLibraryLoaded();

// Lines containing every one of the parts, as a count the tests compare
// with plain numbers.
inline int CountLines(const std::vector<std::string>& lines, stmtest::LineParts parts) {
  return static_cast<int>(stmtest::CountLines(lines, parts));
}

using stmtest::ProgramFolder;

// Full path of a loaded module.
std::wstring ModulePath(HMODULE module);

// Values under HKEY_LOCAL_MACHINE for the lifetime of the object. The key
// and any missing key above it are created, and deleted again afterwards.
class ScopedMachineKey {
 public:
  explicit ScopedMachineKey(const wchar_t* path);
  ~ScopedMachineKey();
  ScopedMachineKey(const ScopedMachineKey&) = delete;
  ScopedMachineKey& operator=(const ScopedMachineKey&) = delete;
  void SetDword(const wchar_t* name, DWORD value);
  void SetString(const wchar_t* name, const wchar_t* value, DWORD type = REG_SZ);

 private:
  std::wstring m_path;
  HKEY m_key = nullptr;
  std::vector<std::wstring> m_createdKeys;  // from the top down
  std::vector<std::wstring> m_values;
};

}  // namespace bindingtest
