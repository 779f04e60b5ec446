// Install script parser: syntax, data forms, conditions and lookups.
#include "foundation/installscript.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using installscript::FindValue;
using installscript::ParsePathEntries;
using installscript::ParseValueEntries;
using installscript::SystemFacts;
using installscript::ValueEntry;

constexpr wchar_t kKey[] = L"Software\\VELMO\\Tesk\\Driver\\Test";

// Each case overrides only the system facts; the fixed folders are what DRIVERDIR and SYSTEMDIR
// expand to.
SystemFacts Facts(bool nt = true, unsigned major = 10, unsigned minor = 0, bool build64 = true) {
  SystemFacts f;
  f.ntFamily = nt;
  f.major = major;
  f.minor = minor;
  f.build64 = build64;
  f.driverDir = L"C:\\drv\\x64\\3";
  f.systemDir = L"C:\\windows\\system32";
  return f;
}

// A script with one REGPATH for kKey under alias D, then the given lines.
std::string Script(const std::string& lines) {
  // The key is quoted here, and without its root it equals kKey.
  return "[Install]\nREGPATH = D, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Test\"\n" +
         lines;
}

// The entry a lookup of kKey / name finds, or null.
const ValueEntry* Lookup(const std::string& script, const std::wstring& name,
                         const SystemFacts& facts, std::vector<installscript::PathEntry>& paths,
                         std::vector<ValueEntry>& values) {
  // The caller keeps both vectors because the returned entry points into values.
  paths = ParsePathEntries(script);
  values = ParseValueEntries(script, facts);
  return FindValue(paths, values, kKey, name);
}

struct DataCase {
  // The data field and the rest of the line, so conditions and comments can follow it.
  const char* data;      // the data field and what follows it on the line
  bool kept;
  uint32_t type;
  const wchar_t* text;   // string entries
  uint32_t number;       // number entries
};

class DataForms : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataForms, EvaluateToTheExpectedEntry) {
  const DataCase& c = GetParam();
  std::vector<installscript::PathEntry> paths;
  std::vector<ValueEntry> values;
  const ValueEntry* v = Lookup(Script(std::string("REGENTER = D, V, ") + c.data + "\n"), L"V",
                               Facts(), paths, values);
  if (!c.kept) {
    EXPECT_EQ(v, nullptr);
    return;
  }
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, c.type);
  // Type 1 entries carry text and type 4 entries a number, so only the field of the entry's type
  // is checked.
  if (c.type == installscript::kTypeString) EXPECT_EQ(v->text, c.text);
  else EXPECT_EQ(v->number, c.number);
}

// DRIVERDIR ignores case alone, but the plus form needs capitals; the plus may precede unquoted
// text; -1 wraps to all ones, while 4294967296 overflows and drops the line; a comment is cut
// before the fields are split.
INSTANTIATE_TEST_SUITE_P(
    InstallScript, DataForms,
    ::testing::Values(
        DataCase{"DRIVERDIR", true, 1, L"C:\\drv\\x64\\3", 0},
        DataCase{"driverdir", true, 1, L"C:\\drv\\x64\\3", 0},
        DataCase{"SYSTEMDIR", true, 1, L"C:\\windows\\system32", 0},
        DataCase{"DRIVERDIR+\"\\model.ini\"", true, 1, L"C:\\drv\\x64\\3\\model.ini", 0},
        DataCase{"DRIVERDIR + \"\\my file.ini\"  ", true, 1, L"C:\\drv\\x64\\3\\my file.ini", 0},
        DataCase{"SYSTEMDIR + \\statsvc.exe", true, 1, L"C:\\windows\\system32\\statsvc.exe", 0},
        DataCase{"DRIVERDIR \"\\model.ini\"", false, 0, nullptr, 0},  // no plus sign
        // The rest form needs the upper-case word; otherwise the text stays as written.
        DataCase{"driverdir+x", true, 1, L"driverdir+x", 0},
        DataCase{"\"QVAPI.DLL\"", true, 1, L"QVAPI.DLL", 0},
        // The field ends at the first comma after the next quote, a doubled
        // one included: the data is "a ""b"" and c" a condition that never holds.
        DataCase{"\"a \"\"b\"\", c\"", false, 0, nullptr, 0},
        DataCase{"\"a \"\"b\"\", c\", ALL", true, 1, L"a \"b\"", 0},
        DataCase{"\"a, \"\"b\"\"\"", true, 1, L"a, \"b\"", 0},
        DataCase{"\"\"", false, 0, nullptr, 0},  // empty string
        DataCase{"\"12\"", true, 1, L"12", 0},
        DataCase{"0x1A", true, 4, nullptr, 26},
        DataCase{"0XfF", true, 4, nullptr, 255},
        DataCase{"42", true, 4, nullptr, 42},
        DataCase{"-1", true, 4, nullptr, 0xFFFFFFFFu},
        DataCase{"4294967295", true, 4, nullptr, 0xFFFFFFFFu},
        DataCase{"4294967296", false, 0, nullptr, 0},
        DataCase{"0x", false, 0, nullptr, 0},
        DataCase{"12abc", false, 0, nullptr, 0},
        DataCase{"QVAPI.DLL", false, 0, nullptr, 0},  // neither quoted nor a number
        DataCase{"7 ; comment, WIN9X", true, 4, nullptr, 7},
        DataCase{"\"x;y\"", true, 1, L"\"x", 0}));  // ";" starts a comment even in quotes

struct ConditionCase {
  const char* conditions;
  bool nt;
  unsigned major, minor;
  bool build64;
  bool applies;
};

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(Conditions, DecideWhetherTheLineApplies) {
  const ConditionCase& c = GetParam();
  std::vector<installscript::PathEntry> paths;
  std::vector<ValueEntry> values;
  const ValueEntry* v = Lookup(Script(std::string("REGENTER = D, V, 1") + c.conditions + "\n"),
                               L"V", Facts(c.nt, c.major, c.minor, c.build64), paths, values);
  EXPECT_EQ(v != nullptr, c.applies) << c.conditions;
}

// One condition that holds is enough: WINNT40 needs NT 4, WIN2000 NT 5.0, WIN2KLATER NT 5.1 or
// later, BUILD64 and BUILD32 follow the build flag, and unknown words such as WIN10 never hold.
// Words ignore case and may be quoted; a trailing empty field adds nothing.
INSTANTIATE_TEST_SUITE_P(
    InstallScript, Conditions,
    ::testing::Values(ConditionCase{"", true, 10, 0, true, true},
                      ConditionCase{", ALL", false, 4, 0, false, true},
                      ConditionCase{", WIN9X", true, 10, 0, true, false},
                      ConditionCase{", WIN9X", false, 4, 10, false, true},
                      ConditionCase{", WIN9X, WINNT", true, 10, 0, true, true},
                      ConditionCase{", winnt", true, 10, 0, true, true},
                      ConditionCase{", WINNT", false, 4, 0, false, false},
                      ConditionCase{", WINNT40", true, 4, 0, false, true},
                      ConditionCase{", WINNT40", true, 5, 0, false, false},
                      ConditionCase{", WINNT40", false, 4, 0, false, false},
                      ConditionCase{", WIN2000", true, 5, 0, false, true},
                      ConditionCase{", WIN2000", true, 4, 0, false, false},
                      ConditionCase{", WIN2KLATER", true, 5, 0, false, false},
                      ConditionCase{", WIN2KLATER", true, 5, 1, false, true},
                      ConditionCase{", WIN2KLATER", true, 6, 0, false, true},
                      ConditionCase{", WIN2KLATER", false, 6, 0, false, false},
                      ConditionCase{", BUILD64", true, 10, 0, true, true},
                      ConditionCase{", BUILD64", true, 10, 0, false, false},
                      ConditionCase{", BUILD32", true, 10, 0, false, true},
                      ConditionCase{", WIN10", true, 10, 0, true, false},
                      ConditionCase{", \"WINNT\"", true, 10, 0, true, true},
                      ConditionCase{", WIN9X, ", true, 10, 0, true, false}));

TEST(InstallScript, QuotedFieldsEndAtTheFirstCommaAfterTheNextQuote) {
  using installscript::SplitFields;
  using Fields = std::vector<std::string_view>;
  // Fields keep their quotes and lose surrounding spaces; Unquote strips the outer quotes and
  // halves doubled ones.
  EXPECT_EQ((Fields{"\"a \"\"b\"\"", "c\""}), SplitFields("\"a \"\"b\"\", c\""));
  EXPECT_EQ(L"a \"b\"", installscript::Unquote("\"a \"\"b\"\""));
  EXPECT_EQ((Fields{"\"x, y\"", "z"}), SplitFields("\"x, y\" , z"));
  // An unclosed quote runs to the end of the line as one field.
  EXPECT_EQ((Fields{"\"x, y"}), SplitFields("\"x, y"));  // never closed: the rest of the line
}

// Only the first section named Install, in any case, counts, and a comment may follow its line.
// Lines need an alias, a key under HKEY_LOCAL_MACHINE in capitals and a non-empty path; extra
// fields are ignored.
TEST(InstallScript, SectionRulesDecideWhichLinesCount) {
  const std::string script =
      "REGPATH = A, HKEY_LOCAL_MACHINE\\Before\n"   // before any section
      "[Version]\nREGPATH = B, HKEY_LOCAL_MACHINE\\Version\n"
      "  [ install ]  \n"                            // not the section's name
      "REGPATH = C, HKEY_LOCAL_MACHINE\\Spaced\n"
      "[iNSTALL] ; the section\r\n"
      "REGPATH = D, HKEY_LOCAL_MACHINE\\Inside\r\n"
      "regpath=E,HKEY_LOCAL_MACHINE\\Lower\n"
      "REGPATH = , HKEY_LOCAL_MACHINE\\NoAlias\n"
      "REGPATH = F, HKEY_LOCAL_MACHINE\\\n"          // empty key path
      "REGPATH = G, hkey_local_machine\\Case\n"      // the root is matched in its own case
      "REGPATH = H, HKEY_CURRENT_USER\\Other\n"
      "REGPATH = I\n"
      "REGPATH\n"
      "[Install\n"                                   // not a section line
      "REGPATH = J, \"HKEY_LOCAL_MACHINE\\Quoted, Comma\", extra\n"
      "[Later]\n"
      "REGPATH = K, HKEY_LOCAL_MACHINE\\Later\n"
      "[Install]\n"
      "REGPATH = L, HKEY_LOCAL_MACHINE\\SecondInstall\n";
  auto paths = ParsePathEntries(script);
  // The lines before any section, under other sections or in the second Install section add
  // nothing, so only D, E and J remain.
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].alias, L"D");
  EXPECT_EQ(paths[0].keyPath, L"Inside");
  EXPECT_EQ(paths[1].alias, L"E");
  EXPECT_EQ(paths[1].keyPath, L"Lower");
  EXPECT_EQ(paths[2].alias, L"J");
  EXPECT_EQ(paths[2].keyPath, L"Quoted, Comma");
}

TEST(InstallScript, NoInstallSectionGivesNothing) {
  const std::string script = "[Uninstall]\nREGPATH = D, HKEY_LOCAL_MACHINE\\K\nREGENTER = D, V, 1\n";
  EXPECT_TRUE(ParsePathEntries(script).empty());
  EXPECT_TRUE(ParseValueEntries(script, Facts()).empty());
  EXPECT_TRUE(ParsePathEntries("").empty());
}

// A line needs REGENTER in any case followed by an equals sign, an alias, a name that is not empty
// once unquoted, and data; leading spaces and a trailing comment are allowed.
TEST(InstallScript, ValueLinesNeedAliasNameAndData) {
  const std::string script = Script(
      "REGENTER = D, A\n"
      "REGENTER = , B, 1\n"
      "REGENTER = D, , 1\n"
      "REGENTER = D, \"\", 1\n"
      "REGENTER = D, C, \n"
      "REGENTER = D, \"Install Path\", \"x\"\n"
      "  RegEnter=D,E,2;no spaces\n"
      "OTHER = D, F, 3\n"
      "REGENTER D, G, 4\n");
  auto values = ParseValueEntries(script, Facts());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, L"Install Path");
  EXPECT_EQ(values[0].text, L"x");
  EXPECT_EQ(values[1].name, L"E");
  EXPECT_EQ(values[1].number, 2u);
}

// A line replaces the entry kept just before it only when the names are equal exactly; lines whose
// conditions fail are skipped, so they do not break that neighbourhood.
TEST(InstallScript, LineRightAfterReplacesOnlyItsNeighbour) {
  const std::string script = Script(
      "REGENTER = D, T, 1\n"
      "REGENTER = D, T, 2\n"          // replaces 1
      "REGENTER = D, T, 3, WIN9X\n"   // does not apply, so 2 stays the neighbour
      "REGENTER = D, T, 4\n"          // replaces 2
      "REGENTER = D, U, 5\n"
      "REGENTER = D, U, 6, WIN9X\n"
      "REGENTER = D, W, 7\n"
      "REGENTER = D, U, 8\n"          // not right after U=5: both stay
      "REGENTER = D, X, 9\n"
      "REGENTER = D, x, 10\n");       // names compare exactly here: both stay
  auto values = ParseValueEntries(script, Facts());
  std::vector<std::pair<std::wstring, uint32_t>> got;
  for (const auto& v : values) got.emplace_back(v.name, v.number);
  std::vector<std::pair<std::wstring, uint32_t>> want = {
      {L"T", 4}, {L"U", 5}, {L"W", 7}, {L"U", 8}, {L"X", 9}, {L"x", 10}};
  EXPECT_EQ(got, want);

  auto paths = ParsePathEntries(script);
  // Of two entries with one name, FindValue answers the earlier.
  EXPECT_EQ(FindValue(paths, values, kKey, L"U")->number, 5u);  // the first one counts
  EXPECT_EQ(FindValue(paths, values, kKey, L"X")->number, 9u);
}

// Key paths, names and aliases match without regard to case. When two aliases share a key path,
// the first REGPATH's alias, D, is the only one looked up, so Z's entry is never found.
TEST(InstallScript, LookupMatchesKeyPathAndNamesWithoutRegardToCase) {
  const std::string script =
      "[Install]\n"
      "REGPATH = D, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Test\n"
      "REGPATH = P, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Profile\n"
      "REGPATH = Z, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Test\n"  // shadowed
      "REGENTER = Z, Only, 1\n"
      "REGENTER = d, ModelID, \"M-1\"\n"
      "REGENTER = P, \"M-1\", DRIVERDIR + \"\\m.ini\"\n";
  auto paths = ParsePathEntries(script);
  auto values = ParseValueEntries(script, Facts());
  const ValueEntry* v = FindValue(paths, values, L"SOFTWARE\\velmo\\tesk\\driver\\TEST", L"modelid");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, L"M-1");
  v = FindValue(paths, values, L"Software\\VELMO\\Tesk\\Profile", L"m-1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, L"C:\\drv\\x64\\3\\m.ini");
  EXPECT_EQ(FindValue(paths, values, kKey, L"Only"), nullptr);
  // A parent key does not match a longer path.
  EXPECT_EQ(FindValue(paths, values, L"Software\\VELMO\\Tesk\\Driver", L"ModelID"), nullptr);
}

// Byte 0xE9 becomes U+00E9, and the NUL byte stays inside the text.
TEST(InstallScript, AnyBytesAreCharactersAndNeverBreakParsing) {
  // Bytes above 0x7F map one to one; NUL is an ordinary byte; no final line feed.
  std::string script = Script("REGENTER = D, \"N\xE9\", \"caf\xE9\"\nREGENTER = D, Z, \"a");
  script.push_back('\0');
  script += "b\"";
  std::vector<installscript::PathEntry> paths;
  std::vector<ValueEntry> values;
  const ValueEntry* v = Lookup(script, L"N\u00E9", Facts(), paths, values);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, L"caf\u00E9");
  v = FindValue(paths, values, kKey, L"Z");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, std::wstring(L"a\0b", 3));
}

TEST(InstallScript, VeryLongLinesAreReadWhole) {
  const std::string longText(1 << 20, 'x');
  const std::string commas(1 << 20, ',');
  const std::string script = Script("REGENTER = D, L, \"" + longText + "\"\n" +
                                    "REGENTER = D, C, 1" + commas + "\n" +
                                    "REGENTER = D, Q, \"" + longText + "\n");  // never closed
  std::vector<installscript::PathEntry> paths;
  std::vector<ValueEntry> values;
  const ValueEntry* v = Lookup(script, L"L", Facts(), paths, values);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text.size(), longText.size());
  // Empty fields after the data are ignored, so a million commas still leave the line applying.
  ASSERT_NE(FindValue(paths, values, kKey, L"C"), nullptr);  // stray commas are no conditions
  v = FindValue(paths, values, kKey, L"Q");
  ASSERT_NE(v, nullptr);
  // An unclosed quote keeps the rest of the line, the opening quote included, so the text is one
  // character longer.
  EXPECT_EQ(v->text.size(), longText.size() + 1);  // the lone quote stays
}

}  // namespace
