// The registry key holder against a scratch key of the real per-user registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/settings.h"

namespace {

// Fixture that gives each test process its own scratch key below HKEY_CURRENT_USER, so test
// programs running at the same time never share values.
class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the key name keeps concurrent test programs apart; deleting the tree first
    // drops anything a run that stopped before TearDown left behind.
    m_path = L"Software\\VELMO\\TeskTest\\Sfs" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    // RegDeleteKeyW fails on a key that still has subkeys, so the shared parent goes only after
    // every process has removed its own scratch key.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VELMO\\TeskTest");  // only when empty
  }
  // Writes a value of any type and size straight through the registry.
  void Raw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size goes to the registry unchanged, so values with an odd byte count or no terminator
    // can be planted, which CRegistryKey's own writers would not produce.
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // Relative to HKEY_CURRENT_USER; set in SetUp and used by every test.
  std::wstring m_path;
};

TEST_F(RegistryKeyTest, OpenCreateEnumerateAndDeleteTree) {
  CRegistryKey key;
  // Open does not create, and SetUp removed the key, so this must fail.
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, m_path.c_str()));
  bool created = false;
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, m_path.c_str(), &created));
  EXPECT_TRUE(created);
  // A created key keeps the access mask Create asked for, which is what allows the writes below.
  EXPECT_EQ(key.Access(), 0xF003Fu);
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, m_path.c_str(), &created));
  EXPECT_FALSE(created);  // opened, not made

  CRegistryKey child;
  // Creating "b\\deep" from the parent handle also makes "b"; the same holder is then pointed at
  // "a".
  ASSERT_TRUE(child.Create(key.Handle(), L"b\\deep"));
  ASSERT_TRUE(child.WriteDword(L"v", 1));
  ASSERT_TRUE(child.Create(key.Handle(), L"a"));
  ASSERT_TRUE(key.WriteDword(L"one", 1));
  ASSERT_TRUE(key.WriteString(L"two", L"2"));

  // Enumeration order is not fixed, so both names go into a set; index 2 is past the end and
  // yields an empty name rather than an error.
  std::set<std::wstring> subKeys{key.SubKeyName(0), key.SubKeyName(1)};
  EXPECT_EQ(subKeys, (std::set<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(key.SubKeyName(2), L"");
  std::set<std::wstring> values{key.ValueName(0), key.ValueName(1)};
  EXPECT_EQ(values, (std::set<std::wstring>{L"one", L"two"}));
  EXPECT_EQ(key.ValueName(2), L"");

  // "b\\deep" and its value go with "b". A second delete of the same key and a delete with an
  // empty name both report false, and "a" and the key's own values survive.
  EXPECT_TRUE(key.DeleteSubKeyTree(L"b"));  // with everything below it
  EXPECT_EQ(key.SubKeyName(0), L"a");
  EXPECT_EQ(key.SubKeyName(1), L"");
  EXPECT_FALSE(key.DeleteSubKeyTree(L"b"));
  EXPECT_FALSE(key.DeleteSubKeyTree(L""));  // never empties the key itself
  EXPECT_EQ(key.SubKeyName(0), L"a");
  EXPECT_EQ(key.ReadDword(L"one", 0), 1u);

  // Opening uses the read mask unless told otherwise: no writes through it.
  CRegistryKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, m_path.c_str()));
  EXPECT_EQ(reader.Access(), 0x20019u);
  EXPECT_FALSE(reader.WriteDword(L"one", 2));
  EXPECT_EQ(reader.ReadDword(L"one", 0), 1u);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.SubKeyName(0), L"");
}

// Each planted value is read as a string, a DWORD and a number. Only REG_SZ and REG_EXPAND_SZ
// yield text, and only a four-byte REG_DWORD yields a number; everything else gives the caller's
// default.
TEST_F(RegistryKeyTest, TypedReadsGiveTheDefaultForMissingAndMistypedValues) {
  const wchar_t text[] = L"text";
  const wchar_t unterminated[] = {L'a', L'b', L'c'};
  const DWORD seven = 7;
  const ULONGLONG wide = 7;
  const WORD narrow = 7;
  Raw(L"sz", REG_SZ, text, sizeof text);
  Raw(L"expand", REG_EXPAND_SZ, text, sizeof text);
  Raw(L"unterminated", REG_SZ, unterminated, sizeof unterminated);
  // Five bytes are two whole wide characters plus one stray byte, so the read returns "te" and
  // drops the byte.
  Raw(L"odd", REG_SZ, text, 5);  // half a character at the end
  Raw(L"emptysz", REG_SZ, L"", sizeof(wchar_t));
  Raw(L"dword", REG_DWORD, &seven, sizeof seven);
  Raw(L"qword", REG_QWORD, &wide, sizeof wide);
  // A two-byte REG_DWORD is rejected rather than widened.
  Raw(L"short", REG_DWORD, &narrow, sizeof narrow);
  Raw(L"binary", REG_BINARY, &seven, sizeof seven);

  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path.c_str()));
  struct Case {
    const wchar_t* name;
    std::wstring text;  // ReadString with default "def"
    DWORD number;       // ReadDword with default 5
  };
  const Case cases[] = {
      {L"sz", L"text", 5},       {L"expand", L"text", 5},   {L"unterminated", L"abc", 5},
      {L"odd", L"te", 5},        {L"emptysz", L"", 5},      {L"dword", L"def", 7},
      {L"qword", L"def", 5},     {L"short", L"def", 5},     {L"binary", L"def", 5},
      {L"missing", L"def", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key.ReadString(c.name, L"def"), c.text) << c.name;
    EXPECT_EQ(key.ReadDword(c.name, 5), c.number) << c.name;
    // ReadNumber takes no default and reports -1 instead; rows whose DWORD is 5 fell back to the
    // default, so they expect -1.
    EXPECT_EQ(key.ReadNumber(c.name), c.number == 5 ? -1 : static_cast<int>(c.number)) << c.name;
  }
  // With a size, a value larger than that fails instead of being cut.
  EXPECT_EQ(key.ReadString(L"sz", L"def", 10), L"text");
  // The limit is checked in bytes: "text" with its terminator takes 10 bytes, so 10 succeeds and 8
  // falls back to the default.
  EXPECT_EQ(key.ReadString(L"sz", L"def", 8), L"def");

  key.Close();
  // A closed holder answers every read with the default.
  EXPECT_EQ(key.ReadString(L"sz", L"def"), L"def");
  EXPECT_EQ(key.ReadDword(L"dword", 5), 5u);
  EXPECT_EQ(key.ReadNumber(L"dword"), -1);
}

TEST_F(RegistryKeyTest, StatusIsReadWholeOrNotAtAll) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, m_path.c_str()));
  EXPECT_TRUE(key.ReadStatus().empty());  // missing

  ASSERT_TRUE(key.WriteBinary(L"Status", nullptr, 0));
  EXPECT_TRUE(key.ReadStatus().empty());  // empty

  std::vector<BYTE> large(300000);
  // The value i * 7 + i / 256 changes with position, so a shifted, repeated or truncated chunk
  // would not compare equal.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7 + i / 256);
  ASSERT_TRUE(key.WriteBinary(L"Status", large.data(), static_cast<DWORD>(large.size())));
  EXPECT_EQ(key.ReadStatus(), large);

  const BYTE small[] = {0x40, 0x42, 0x44};
  ASSERT_TRUE(key.WriteBinary(L"Status", small, sizeof small));
  EXPECT_EQ(key.ReadStatus(), std::vector<BYTE>(small, small + sizeof small));

  ASSERT_TRUE(key.WriteString(L"Status", L"@BDST"));  // wrong type
  EXPECT_TRUE(key.ReadStatus().empty());

  // One byte over kMaxStatusBytes is written without trouble, but ReadStatus returns nothing
  // rather than a cut prefix.
  std::vector<BYTE> tooLarge(kMaxStatusBytes + 1, 0x11);
  ASSERT_TRUE(key.WriteBinary(L"Status", tooLarge.data(), static_cast<DWORD>(tooLarge.size())));
  EXPECT_TRUE(key.ReadStatus().empty());
}

}  // namespace
