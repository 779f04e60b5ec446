// The ink monitor's per-user key, made from the driver's machine-wide
// template, in the real registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/consumables/icjpkey.h"
#include "foundation/settings.h"
#include "tests/consumables/icjp_fixture.h"

namespace {

using icjptest::IcJpFixture;

class IcJpKeyTest : public IcJpFixture {};

// envCheck starts at 7 so the test can tell that a failed call leaves the caller's value
// untouched.
TEST_F(IcJpKeyTest, WithoutTemplateNothingIsCreated) {
  DWORD envCheck = 7;
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), &envCheck), kIcJpFailed);
  EXPECT_EQ(envCheck, 7u);
  EXPECT_FALSE(UserKeyExists());
  // Without the template, PrepareIcJpUserKey refuses as well, and neither call leaves a user key
  // behind.
  EXPECT_FALSE(PrepareIcJpUserKey(MonitorKey(), Driver()));
  EXPECT_FALSE(UserKeyExists());
}

TEST_F(IcJpKeyTest, CreatesTheUserCopyOnceThenReadsItsEnvCheck) {
  // A template with both values set to 1; the first call then finds no user key, copies the
  // template and reports kIcJpCreated with the copied EnvCheck.
  WriteTemplate(1, 1);
  DWORD envCheck = 7;
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), &envCheck), kIcJpCreated);
  EXPECT_EQ(envCheck, 1u);
  CRegistryKey user;
  ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str()));
  EXPECT_EQ(user.ReadNumber(kIcJpInitialize), 0);  // cleared after the clearing
  EXPECT_EQ(user.ReadNumber(kIcJpDisable), 1);
  EXPECT_EQ(user.ReadNumber(kIcJpEnvCheck), 1);

  // The user's choice stands from now on, whatever the template says.
  ASSERT_TRUE(user.Create(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str()));
  user.WriteDword(kIcJpEnvCheck, 0);
  // The template is set to 0 after the user copy exists. Disable still reads 1 below, which shows
  // the template is copied only when the user key is first made.
  WriteTemplate(0, 0);
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), &envCheck), kIcJpExisted);
  EXPECT_EQ(envCheck, 0u);
  EXPECT_EQ(user.ReadNumber(kIcJpDisable), 1);
  // With EnvCheck deleted, the call still returns kIcJpExisted rather than kIcJpFailed.
  user.DeleteValue(kIcJpEnvCheck);
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), &envCheck), kIcJpExisted);
  EXPECT_EQ(envCheck, 1u);  // missing counts as on
  // A null envCheck pointer is accepted; only the return value is given.
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), nullptr), kIcJpExisted);
}

TEST_F(IcJpKeyTest, ThePolicyPreparesTheKeyWithoutEnvCheck) {
  WriteTemplate(0, 0);
  // PrepareIcJpUserKey copies Disable and clears Initialize but writes no EnvCheck; ReadNumber
  // gives -1 for the absent value. A second call on the existing key also succeeds.
  EXPECT_TRUE(PrepareIcJpUserKey(MonitorKey(), Driver()));
  CRegistryKey user;
  ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str()));
  EXPECT_EQ(user.ReadNumber(kIcJpInitialize), 0);
  EXPECT_EQ(user.ReadNumber(kIcJpDisable), 0);
  EXPECT_EQ(user.ReadNumber(kIcJpEnvCheck), -1);
  EXPECT_TRUE(PrepareIcJpUserKey(MonitorKey(), Driver()));
}

TEST_F(IcJpKeyTest, TemplateValuesOfTheWrongTypeCountAsZero) {
  HKEY key = nullptr;
  // The template is written by hand so that its values can have types WriteTemplate would not use.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(Driver()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t text[] = L"1";
  const WORD narrow = 1;
  // Disable as the string "1"; sizeof text counts the terminator, so 4 bytes are stored.
  RegSetValueExW(key, kIcJpDisable, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  // Initialize is typed REG_DWORD but holds only the 2 bytes of a WORD.
  RegSetValueExW(key, kIcJpInitialize, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&narrow), sizeof narrow);
  RegCloseKey(key);
  // The wrong types do not stop the copy: the user key is still created, and both values read back
  // as 0.
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), Driver(), nullptr), kIcJpCreated);
  CRegistryKey user;
  ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str()));
  EXPECT_EQ(user.ReadNumber(kIcJpDisable), 0);
  EXPECT_EQ(user.ReadNumber(kIcJpInitialize), 0);
}

TEST_F(IcJpKeyTest, MissingNamesFailWithoutTouchingTheRegistry) {
  WriteTemplate(0, 0);
  // An empty or null name on either side fails before any key is built.
  EXPECT_EQ(CheckIniFlagIC_JP(L"", Driver(), nullptr), kIcJpFailed);
  EXPECT_EQ(CheckIniFlagIC_JP(nullptr, Driver(), nullptr), kIcJpFailed);
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), L"", nullptr), kIcJpFailed);
  EXPECT_EQ(CheckIniFlagIC_JP(MonitorKey(), nullptr, nullptr), kIcJpFailed);
  CRegistryKey stray;
  // Not even the shared parent subkey kIcJpUserSubKey appears under HKEY_CURRENT_USER.
  EXPECT_FALSE(stray.Open(HKEY_CURRENT_USER, kIcJpUserSubKey));
  EXPECT_FALSE(UserKeyExists());
}

TEST(IcJpKeyPaths, InkNumbersAreTwoDigits) {
  EXPECT_EQ(IcJpTemplateKey(L"Sample Inkjet Driver"), L"software\\VELMO\\Sample Inkjet Driver IC_JP");
  EXPECT_EQ(IcJpUserKey(L"K\\P1"), L"K\\P1\\IC_JP");
  // The ink key appends "\PopupInk" and the ink number, which must be exactly two decimal digits;
  // any other form, or null, gives an empty path.
  EXPECT_EQ(IcJpInkKey(L"K\\P1", L"07"), L"K\\P1\\IC_JP\\PopupInk07");
  for (const wchar_t* bad : {L"7", L"007", L"a1", L"", L"1 "}) EXPECT_EQ(IcJpInkKey(L"K", bad), L"") << bad;
  EXPECT_EQ(IcJpInkKey(L"K", nullptr), L"");
  // IcJpInkNumber zero-pads 0 to 99 to two digits and gives an empty string outside that range.
  EXPECT_EQ(IcJpInkNumber(0), L"00");
  EXPECT_EQ(IcJpInkNumber(9), L"09");
  EXPECT_EQ(IcJpInkNumber(99), L"99");
  EXPECT_EQ(IcJpInkNumber(100), L"");
  EXPECT_EQ(IcJpInkNumber(-1), L"");
}

}  // namespace
