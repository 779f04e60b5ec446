// The machine-wide key holder: the system registry, or the driver access
// module's ordinals 4, 11 and 7 while a module is bound.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/drvaux.h"
#include "foundation/machinekey.h"
#include "foundation/scopedwin.h"
#include "tests/foundation_settings/sfs_fixture.h"

namespace {

class MachineKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(DrvAuxIsBound());
    m_sub = L"Software\\VELMO\\TeskTest\\Sfm" + std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"machine text";
    const DWORD number = 42;
    const WORD narrow = 42;
    RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegSetValueExW(key, L"Narrow", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&narrow), sizeof narrow);
    RegSetValueExW(key, L"Binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }
  void TearDown() override {
    while (DrvAuxIsBound()) DrvAuxRelease();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_sub.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\VELMO\\TeskTest");  // only when empty
  }

  std::wstring m_sub;
};

TEST_F(MachineKeyTest, ReadsTheSystemRegistryWhenNoModuleIsBound) {
  CMachineKey key;
  EXPECT_FALSE(key.Open(L"Software\\VELMO\\TeskTest\\NoSuchKey"));
  EXPECT_EQ(key.ReadString(L"Text", L"def"), L"def");  // not open
  ASSERT_TRUE(key.Open(m_sub.c_str()));
  EXPECT_EQ(key.ReadString(L"Text", L"def"), L"machine text");
  EXPECT_EQ(key.ReadDword(L"Number", 5), 42u);
  // Missing, or of the wrong type or size: the default.
  EXPECT_EQ(key.ReadString(L"Missing", L"def"), L"def");
  EXPECT_EQ(key.ReadString(L"Number", L"def"), L"def");
  EXPECT_EQ(key.ReadDword(L"Narrow", 5), 5u);
  EXPECT_EQ(key.ReadDword(L"Binary", 5), 5u);
  EXPECT_EQ(key.ReadDword(L"SfsMarker", 5), 5u);  // only the module knows it
  EXPECT_FALSE(key.Open(L"SfsRedirected"));
}

TEST_F(MachineKeyTest, OpensReadsAndClosesThroughTheBoundModule) {
  stmtest::ScratchDir dir{sfs::kScratchPrefix};
  ASSERT_TRUE(CopyFileW((sfs::ProgramFolder() + L"sfsaux.dll").c_str(), dir.File(L"drvaux.dll").c_str(), FALSE));
  const std::wstring dataFile = dir.Write(L"drv.dat", "[User Mode Printer Driver Information]\r\n");
  ASSERT_TRUE(DrvAuxBindFiles(dir.Path(), dataFile));
  HMODULE module = GetModuleHandleW(dir.File(L"drvaux.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto closeCount = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(module, "SfsCloseCount"));
  ASSERT_NE(closeCount, nullptr);
  const LONG closedBefore = closeCount();

  {
    CMachineKey key;
    ASSERT_TRUE(key.Open(L"SfsRedirected"));  // the module's open, not the registry's
    EXPECT_EQ(key.ReadDword(L"SfsMarker", 5), 0x5F5u);
    ASSERT_TRUE(key.Open(m_sub.c_str()));  // closes the first key through the module
    EXPECT_EQ(key.ReadString(L"Text", L"def"), L"machine text");
    EXPECT_EQ(key.ReadDword(L"Number", 5), 42u);
    EXPECT_EQ(key.ReadDword(L"SfsMarker", 5), 0x5F5u);
  }
  EXPECT_EQ(closeCount() - closedBefore, 2);

  DrvAuxRelease();
  ASSERT_FALSE(DrvAuxIsBound());
  CMachineKey key;
  ASSERT_TRUE(key.Open(m_sub.c_str()));
  EXPECT_EQ(key.ReadDword(L"SfsMarker", 5), 5u);  // back to the registry
}

TEST_F(MachineKeyTest, AKeyOpenedThroughTheModuleHoldsItUntilClosed) {
  stmtest::ScratchDir dir{sfs::kScratchPrefix};
  ASSERT_TRUE(CopyFileW((sfs::ProgramFolder() + L"sfsaux.dll").c_str(), dir.File(L"drvaux.dll").c_str(), FALSE));
  const std::wstring dataFile = dir.Write(L"drv.dat", "[User Mode Printer Driver Information]\r\n");
  ASSERT_TRUE(DrvAuxBindFiles(dir.Path(), dataFile));
  // A reference of the test's own, so the counter can be read after the
  // binding let go of the module.
  CScopedModule module;
  ASSERT_TRUE(GetModuleHandleExW(0, dir.File(L"drvaux.dll").c_str(), module.Receive()));
  auto closeCount = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(module.Get(), "SfsCloseCount"));
  ASSERT_NE(closeCount, nullptr);
  const LONG closedBefore = closeCount();

  auto key = std::make_unique<CMachineKey>();
  ASSERT_TRUE(key->Open(L"SfsRedirected"));
  DrvAuxRelease();  // the caller's work ends while the key is still open
  EXPECT_TRUE(DrvAuxIsBound()) << "the open key holds the module";
  key.reset();
  EXPECT_EQ(closeCount() - closedBefore, 1) << "closed through the module";
  EXPECT_FALSE(DrvAuxIsBound());
}

}  // namespace
