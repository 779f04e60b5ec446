// colordata.dll under Wine: the inventory and layout of every resource, the
// entry point, loading and unloading, and the x86 build's file compared with
// the x64 one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pe_resources.h"
#include "tests/support/test_paths.h"

namespace {

// Every lookup in this file uses this one language, so a resource that exists only under another
// language counts as missing.
constexpr WORD kLang = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

using stmtest::ProgramFolder;

std::wstring X64Path() { return ProgramFolder() + L"colordata.dll"; }

// The x86 build's DLL: a Unix path from CTest, reached through Wine's Z: drive.
std::wstring X86Path() {
  const char* env = std::getenv("COLORDATA_X86_DLL");
  if (!env || !*env) return L"";
  std::string p = env;
  // An absolute Unix path such as /build/colordata.dll becomes Z:\build\colordata.dll; relative
  // paths only have their slashes turned.
  if (p[0] == '/') p = "Z:" + p;
  std::replace(p.begin(), p.end(), '/', '\\');
  // Each byte becomes one wide character unchanged.
  return std::wstring(p.begin(), p.end());
}

// An unopenable file yields an empty vector, which the callers treat as a missing file.
std::vector<uint8_t> ReadFile(const std::wstring& path) {
  std::ifstream f(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

using Bytes = std::vector<uint8_t>;

// Little-endian helpers; none checks bounds, so callers check sizes first. The cast on the top
// byte keeps the shift by 24 out of int's sign bit.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// The resource as the loader gives it; empty when missing.
Bytes Resource(HMODULE mod, int type, int id) {
  HRSRC r = FindResourceExW(mod, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), kLang);
  if (!r) return {};
  HGLOBAL g = LoadResource(mod, r);
  const auto* p = static_cast<const uint8_t*>(LockResource(g));
  // The copy is exactly SizeofResource bytes; a resource that cannot be locked gives empty, like a
  // missing one.
  return p ? Bytes(p, p + SizeofResource(mod, r)) : Bytes{};
}

bool HasResource(HMODULE mod, int type, int id) {
  return FindResourceExW(mod, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), kLang) != nullptr;
}

// Numeric IDs go through ResourceKeyPart; string names are quoted, with each character cut to its
// low seven bits, so a name "16" never collides with ID 16.
std::string NamePart(LPCWSTR n) {
  if (IS_INTRESOURCE(n)) return ResourceKeyPart(uint32_t(uintptr_t(n)));
  std::string s = "\"";
  for (; *n; ++n) s += char(*n & 0x7F);
  return s + "\"";
}

// Every resource through the enumeration API, keyed like ParsePeImage.
std::map<ResourceKey, Bytes> EnumerateResources(HMODULE mod) {
  // The map travels as the LONG_PTR context through all three nested enumerations; the callbacks
  // are capture-less lambdas so they convert to the plain function pointers the API takes, and
  // each returns TRUE to keep going.
  std::map<ResourceKey, Bytes> out;
  EnumResourceTypesW(mod, [](HMODULE m, LPWSTR type, LONG_PTR c) -> BOOL {
    EnumResourceNamesW(m, type, [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR c) -> BOOL {
      EnumResourceLanguagesW(m, type, name, [](HMODULE m, LPCWSTR type, LPCWSTR name, WORD lang, LONG_PTR c) -> BOOL {
        HRSRC r = FindResourceExW(m, type, name, lang);
        const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
        const ResourceKey key = NamePart(type) + "/" + NamePart(name) + "/" + ResourceKeyPart(lang);
        (*reinterpret_cast<std::map<ResourceKey, Bytes>*>(c))[key] = p ? Bytes(p, p + SizeofResource(m, r)) : Bytes{};
        return TRUE;
      }, c);
      return TRUE;
    }, c);
    return TRUE;
  }, reinterpret_cast<LONG_PTR>(&out));
  return out;
}

// ---------------------------------------------------------------------------
// Tagged colour-table container: "VE", 12 zero bytes, six ASCII digits, chunk
// count N, N directory entries (tag, offset), chunks. Returns "" when the
// container is sound and fills the tags and chunk sizes in directory order.
std::string CheckContainer(const Bytes& b, std::vector<std::string>& tags, std::vector<size_t>& sizes) {
  tags.clear();
  sizes.clear();
  if (b.size() < 24) return "shorter than the header";
  if (b[0] != 'V' || b[1] != 'E') return "magic is not VE";
  for (int i = 2; i < 14; ++i)
    if (b[i]) return "reserved bytes not zero";
  for (int i = 14; i < 20; ++i)
    if (b[i] < '0' || b[i] > '9') return "table-set identifier not ASCII digits";
  const uint32_t n = U32(b, 20);
  // Bounding n before any size arithmetic keeps 8 * n small and guarantees offs[0] exists.
  if (n < 7 || n > 14) return "chunk count " + std::to_string(n) + " outside 7..14";
  const size_t dirEnd = 24 + 8 * size_t(n);
  if (dirEnd > b.size()) return "directory runs past the resource";
  std::vector<uint32_t> offs;
  for (uint32_t i = 0; i < n; ++i) {
    tags.emplace_back(reinterpret_cast<const char*>(&b[24 + 8 * i]), 4);
    offs.push_back(U32(b, 24 + 8 * i + 4));
  }
  if (offs[0] != dirEnd) return "first chunk not right after the directory";
  for (uint32_t i = 0; i < n; ++i) {
    if (offs[i] >= b.size()) return "offset of " + tags[i] + " outside the resource";
    if (i && offs[i] <= offs[i - 1]) return "offsets do not increase at " + tags[i];
    // Each chunk runs to the next offset; the last runs to the end of the resource.
    sizes.push_back((i + 1 < n ? offs[i + 1] : b.size()) - offs[i]);
  }
  return "";
}

// Empty fields are kept: "a\t\tb" gives three parts and an empty string gives one empty part, so
// column counts stay exact.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) { out.push_back(cur); cur.clear(); }
    else cur += c;
  }
  out.push_back(cur);
  return out;
}

// An optional minus followed by at least one digit: "-1" and "0" pass, "", "-" and "+1" fail.
// Callers test this before std::stoi so stoi never throws.
bool IsInteger(const std::string& s) {
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  return i < s.size() && std::all_of(s.begin() + i, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text of the first <tag>...</tag> element, or "\x01" when absent.
std::string Element(const std::string& text, const std::string& tag) {
  const size_t a = text.find("<" + tag + ">");
  const size_t b = text.find("</" + tag + ">");
  if (a == std::string::npos || b == std::string::npos || b < a) return "\x01";
  // Content starts after "<tag>", tag length plus 2: in "<INKNUM>8</INKNUM>", a = 0, b = 9, giving
  // substr(8, 9 - 0 - 6 - 2 = 1) = "8".
  return text.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

const char* const kModeColumns[39] = {
    "CMM-ID", "cLUT-ID", "eCnv-ID", "csMat-ID", "INK-ID", "cSMB-ID", "mSMB-ID", "HT-ID", "Halftone",
    "media", "H-RES", "V-RES", "DocType", "subType", "OUT_BIT", "cDbG0", "cDbG255", "mDbg0", "mDbg255",
    "GRID", "Micro", "mw_type", "MW_Mode", "Gamma", "cSMB_Ex", "mSMB_Ex", "C_Duty", "M_Duty", "Y_Duty",
    "K_Duty", "Mono_Duty", "Lc_Duty", "Lm_Duty", "R_Duty", "G_Duty", "B_Duty", "LC+Lm_Duty", "Total_Duty",
    "Make_Type"};

// 24 keys: 10-17, 110-117 and 510-517.
std::set<int> ExpectedModeKeys() {
  std::set<int> keys;
  for (int base : {10, 110, 510})
    for (int i = 0; i < 8; ++i) keys.insert(base + i);
  return keys;
}

// 24 container IDs of type 2000: 110-117, 210-217 and 610-617.
std::vector<int> ContainerIds() {
  std::vector<int> ids;
  for (int base : {110, 210, 610})
    for (int i = 0; i < 8; ++i) ids.push_back(base + i);
  return ids;
}

// Each test loads the x64 DLL afresh and frees it afterwards; a failed load stores null, so
// TearDown skips FreeLibrary.
class ColorData : public ::testing::Test {
 protected:
  void SetUp() override {
    m_mod = LoadLibraryW(X64Path().c_str());
    ASSERT_NE(m_mod, nullptr) << "LoadLibrary failed: " << GetLastError();
  }
  void TearDown() override {
    if (m_mod) FreeLibrary(m_mod);
  }
  Bytes Res(int type, int id) { return Resource(m_mod, type, id); }
  HMODULE m_mod = nullptr;
};

TEST_F(ColorData, CarriesExactlyTheTablesAndVersionBlockInUsEnglish) {
  std::map<int, std::set<int>> byType;
  for (const auto& [key, bytes] : EnumerateResources(m_mod)) {
    const auto parts = Split(key, '/');
    ASSERT_EQ(parts.size(), 3u) << key;
    // Numeric parts are asserted before std::stoi runs on them; any named type or resource stops
    // the test.
    ASSERT_TRUE(IsInteger(parts[0]) && IsInteger(parts[1])) << "named resource " << key;
    EXPECT_EQ(parts[2], "1033") << key;
    byType[std::stoi(parts[0])].insert(std::stoi(parts[1]));
  }
  // Checked before byType[16] is read, since operator[] would insert a missing type and change the
  // count.
  ASSERT_EQ(byType.size(), 4u) << "types other than 1001, 2000, 3000 and the version block";
  EXPECT_EQ(byType[16], std::set<int>{1});

  EXPECT_EQ(byType[1001], (std::set<int>{1, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
  std::set<int> t2000{100, 300, 301, 302, 305, 306, 310, 314, 315, 317, 350, 351, 352, 1010, 1050, 1080, 1090};
  for (int id : ContainerIds()) t2000.insert(id);
  // The 17 fixed IDs plus the 24 containers make 41, which the size check restates.
  EXPECT_EQ(byType[2000], t2000);
  EXPECT_EQ(byType[2000].size(), 41u);

  const std::set<int>& t3000 = byType[3000];
  // Four fixed IDs plus 41 in 20000..26061, with both ends present: 4 + 41 = 45.
  EXPECT_EQ(t3000.size(), 45u);
  for (int id : {1001, 1014, 1101, 1102}) EXPECT_TRUE(t3000.count(id)) << id;
  EXPECT_EQ(std::count_if(t3000.begin(), t3000.end(), [](int id) { return id >= 20000 && id <= 26061; }), 41);
  EXPECT_TRUE(t3000.count(20000) && t3000.count(26061));

  size_t smallest = SIZE_MAX, largest = 0;
  for (int id : byType[1001]) {
    const size_t n = Res(1001, id).size();
    smallest = std::min(smallest, n);
    largest = std::max(largest, n);
  }
  EXPECT_EQ(smallest, 54u);
  EXPECT_EQ(largest, 46082u);
}

// The directory checker must reject broken containers, or the layout test
// below would pass on anything.
TEST_F(ColorData, ContainerCheckRejectsBrokenDirectories) {
  // Container 211 is the known-good sample, and each case edits its own copy. Offset 28 is entry
  // 0's offset field and 36 is entry 1's; the truncation to 24 + 8n - 4 stops four bytes short of
  // the directory end, and 15 is one past the allowed count.
  const Bytes good = Res(2000, 211);
  std::vector<std::string> tags;
  std::vector<size_t> sizes;
  ASSERT_EQ(CheckContainer(good, tags, sizes), "");
  const uint32_t n = U32(good, 20);
  struct Case { const char* what; void (*edit)(Bytes&, uint32_t n); };
  const Case cases[] = {
      {"truncated header", [](Bytes& b, uint32_t) { b.resize(20); }},
      {"magic", [](Bytes& b, uint32_t) { b[1] = 'X'; }},
      {"reserved byte", [](Bytes& b, uint32_t) { b[7] = 1; }},
      {"table-set digits", [](Bytes& b, uint32_t) { b[16] = 'A'; }},
      {"chunk count too large", [](Bytes& b, uint32_t) { Put32(b, 20, 15); }},
      {"directory past the end", [](Bytes& b, uint32_t n) { b.resize(24 + 8 * n - 4); }},
      {"first offset not after directory", [](Bytes& b, uint32_t) { Put32(b, 28, U32(b, 28) + 1); }},
      {"offsets decrease", [](Bytes& b, uint32_t) { Put32(b, 36, U32(b, 28)); }},
      {"offset past the end", [](Bytes& b, uint32_t n) { Put32(b, 24 + 8 * (n - 1) + 4, uint32_t(b.size())); }},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    c.edit(bad, n);
    EXPECT_NE(CheckContainer(bad, tags, sizes), "") << c.what;
  }
}

// All containers start with the same seven chunks. 110 and 117 have fourteen, with mlut eighth and
// egry last; 111-116 have thirteen, with mlut last; 210, 217, 610 and 617 add only egry; the rest
// have the bare seven.
TEST_F(ColorData, ContainersHaveSoundDirectoriesAndTheirChunkOrder) {
  // Every container's directory as it must read, written out per container.
  const std::string base = "rstp inkd cdbg mdbg gama encd clut";
  const std::string mlutFirst = base + " mlut cgry gmcn hucn chcn dncn egry";
  const std::string mlutLast = base + " cgry gmcn hucn chcn dncn mlut";
  const std::string egry = base + " egry";
  const std::map<int, std::string> expected = {
      {110, mlutFirst}, {111, mlutLast}, {112, mlutLast}, {113, mlutLast}, {114, mlutLast}, {115, mlutLast},
      {116, mlutLast},  {117, mlutFirst}, {210, egry}, {211, base}, {212, base}, {213, base}, {214, base},
      {215, base},      {216, base},      {217, egry}, {610, egry}, {611, base}, {612, base}, {613, base},
      {614, base},      {615, base},      {616, base}, {617, egry},
  };
  for (const auto& [id, want] : expected) {
    SCOPED_TRACE("container " + std::to_string(id));
    const Bytes b = Res(2000, id);
    std::vector<std::string> tags;
    std::vector<size_t> sizes;
    ASSERT_EQ(CheckContainer(b, tags, sizes), "");
    std::string directory;
    for (const std::string& tag : tags) directory += (directory.empty() ? "" : " ") + tag;
    EXPECT_EQ(directory, want);

    // The seventh chunk, clut, is 17 * 4 = 68 bytes of grid positions plus 17^3 = 4913 nodes of
    // four bytes, 68 + 19652 = 19720; bytes 14-19 must read 355000 in every container.
    ASSERT_GE(sizes.size(), 7u);
    EXPECT_EQ(sizes[0], 8u);
    EXPECT_GE(sizes[1], 28u);
    EXPECT_LE(sizes[1], 44u);
    EXPECT_EQ(sizes[2], 8u);
    EXPECT_EQ(sizes[3], 8u);
    EXPECT_EQ(sizes[4], 8u);
    EXPECT_EQ(sizes[5], 12u);
    EXPECT_EQ(sizes[6], 19720u);
    EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 20), "355000");
  }
}

struct ModeTable {
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> rows;  // mode rows
  // Index into lines, so the section test can continue where the mode rows stop.
  size_t after = 0;                            // first line after the mode rows
};

ModeTable ReadModeTable(const Bytes& b) {
  ModeTable t;
  std::string text(b.begin(), b.end());
  size_t at = 0;
  // A final CRLF ends the loop with at equal to the size, so no empty last line is added.
  while (at < text.size()) {
    const size_t e = text.find("\r\n", at);
    if (e == std::string::npos) { t.lines.push_back(text.substr(at)); break; }
    t.lines.push_back(text.substr(at, e - at));
    at = e + 2;
  }
  size_t i = 5;
  for (; i < t.lines.size() && !t.lines[i].empty() && t.lines[i].rfind("//", 0) != 0; ++i)
    t.rows.push_back(Split(t.lines[i], '\t'));
  t.after = i;
  return t;
}

TEST_F(ColorData, ModeTableHasItsHeaderColumnsAndModeRows) {
  const Bytes b = Res(2000, 100);
  ASSERT_FALSE(b.empty());
  const std::string text(b.begin(), b.end());
  // Every LF must follow a CR and every CR precede an LF, so the CRLF split in ReadModeTable sees
  // no stray line breaks.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

  const ModeTable t = ReadModeTable(b);
  ASSERT_GE(t.lines.size(), 6u);
  const auto head = Split(t.lines[0], '\t');
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[0], "Ver100");
  EXPECT_EQ(head[1], "Update");
  const auto date = Split(head[2], '/');
  ASSERT_EQ(date.size(), 3u) << head[2];
  EXPECT_TRUE(date[0].size() == 4 && IsInteger(date[0]) && IsInteger(date[1]) && IsInteger(date[2])) << head[2];
  // Month and day are only range-checked, not checked against a calendar.
  EXPECT_TRUE(std::stoi(date[1]) >= 1 && std::stoi(date[1]) <= 12 && std::stoi(date[2]) >= 1 && std::stoi(date[2]) <= 31);
  EXPECT_EQ(t.lines[1], "");
  EXPECT_EQ(t.lines[2].rfind("//511", 0), 0u);
  const auto classes = Split(t.lines[3], '\t');
  ASSERT_EQ(classes.size(), 39u);
  for (const auto& c : classes) EXPECT_TRUE(c == "J" || c == "PJ" || c == "P") << c;
  EXPECT_EQ(Split(t.lines[4], '\t'), std::vector<std::string>(kModeColumns, kModeColumns + 39));

  std::set<int> keys;
  for (const auto& row : t.rows) {
    ASSERT_EQ(row.size(), 39u) << row[0];
    SCOPED_TRACE("mode " + row[0]);
    for (int col = 0; col < 39; ++col) {
      // media is the only column allowed to be non-numeric.
      if (col == 9) continue;  // media
      ASSERT_TRUE(IsInteger(row[col])) << kModeColumns[col] << " '" << row[col] << "'";
    }
    // Keys must be unique, and the full set must match ExpectedModeKeys exactly.
    EXPECT_TRUE(keys.insert(std::stoi(row[0])).second) << "duplicate key";
    // Table references: the colour table must exist; the others are -1 or exist.
    EXPECT_TRUE(HasResource(m_mod, 2000, std::stoi(row[1]))) << "cLUT-ID " << row[1];
    // Columns 2-7 and 24-25 are table references that may be -1; column 8 and column 38 only need
    // to be integers.
    for (int col : {2, 3, 4, 5, 6, 7, 24, 25}) {
      const int ref = std::stoi(row[col]);
      EXPECT_TRUE(ref == -1 || HasResource(m_mod, 2000, ref)) << kModeColumns[col] << " " << ref;
    }
    EXPECT_FALSE(row[9].empty() || IsInteger(row[9])) << "media is a word";
    for (int col : {10, 11}) EXPECT_GT(std::stoi(row[col]), 0) << kModeColumns[col];
    // Duty columns 26-37 take -1 or 1 to 400.
    for (int col = 26; col <= 37; ++col) {
      const int duty = std::stoi(row[col]);
      EXPECT_TRUE(duty == -1 || (duty > 0 && duty <= 400)) << kModeColumns[col] << " " << duty;
    }
  }
  EXPECT_EQ(keys, ExpectedModeKeys());
}

TEST_F(ColorData, ModeTableEndsWithAreaAndIccGridSections) {
  const ModeTable t = ReadModeTable(Res(2000, 100));
  std::vector<size_t> sections;
  for (size_t i = t.after; i < t.lines.size(); ++i)
    if (t.lines[i].rfind("//", 0) == 0) sections.push_back(i);
  // Exactly two // lines may follow the mode rows: the area section and the ICC grid section.
  ASSERT_EQ(sections.size(), 2u);

  // Area section: header and rows of 11 columns up to the next blank line.
  size_t i = sections[0] + 1;
  ASSERT_EQ(Split(t.lines[i], '\t').size(), 11u);
  int areaRows = 0;
  // Area rows stop at a blank line or at the second section, and at least one is required.
  for (++i; i < sections[1] && !t.lines[i].empty(); ++i, ++areaRows)
    EXPECT_EQ(Split(t.lines[i], '\t').size(), 11u) << t.lines[i];
  EXPECT_GT(areaRows, 0);

  // The grid section needs its header line and its value line after the // line.
  ASSERT_GE(t.lines.size(), sections[1] + 3);
  EXPECT_EQ(Split(t.lines[sections[1] + 1], '\t'),
            (std::vector<std::string>{"Percept", "Colori", "Saturat", "Gamut", "A2B0"}));
  EXPECT_EQ(Split(t.lines[sections[1] + 2], '\t'), (std::vector<std::string>{"17", "17", "17", "9", "7"}));
}

// Item 1: records of nine 16-bit fields; -1 marks an empty slot, anything
// else names a mode of the mode table.
TEST_F(ColorData, SlotTableNamesOnlyExistingModes) {
  const Bytes b = Res(1001, 1);
  ASSERT_EQ(b.size() % 18, 0u);
  const std::set<int> keys = ExpectedModeKeys();
  int empty = 0;
  for (size_t at = 0; at < b.size(); at += 2) {
    // Read as signed, so the bytes FF FF become 65535 and then -1.
    const int v = int16_t(U16(b, at));
    if (v == -1) { ++empty; continue; }
    EXPECT_TRUE(keys.count(v)) << "field at " << at << " = " << v;
  }
  EXPECT_GT(empty, 0);
}

TEST_F(ColorData, IdentificationBlockCarriesInkSetAndDefaults) {
  const Bytes b = Res(2000, 1090);
  const std::string text(b.begin(), b.end());
  // The block must start with this fixed first line before any element is searched.
  ASSERT_EQ(text.substr(0, 6), "zzzz\r\n");
  EXPECT_EQ(Element(text, "VERSION"), "10_01");
  EXPECT_EQ(Element(text, "INKNUM"), "8");
  const auto ids = Split(Element(text, "IDROW"), '-');
  ASSERT_EQ(ids.size(), 8u);
  for (const auto& id : ids) EXPECT_TRUE(IsInteger(id) && id[0] != '-') << id;
  EXPECT_EQ(Split(Element(text, "CNVMAP"), ',').size(), 8u);
  EXPECT_EQ(Element(text, "DEFSTEP"), "1");
  EXPECT_EQ(Element(text, "DEFLOW"), "25");
  const std::string rank = Element(text, "DEFRANK");
  // MIN and MAX are looked up inside the DEFRANK text, not the whole block.
  EXPECT_EQ(Element(rank, "MIN"), "0");
  EXPECT_EQ(Element(rank, "MAX"), "50");
  EXPECT_EQ(Element(text, "DEFRANGE"), "0");

  // Mode table rows: resolution, mode and flags; modes are mode-table keys.
  const std::string modes = Element(text, "MODETABLE");
  int rows = 0;
  // Each match of "<MODE " is cut off at the next "/>". attr returns the quoted value after NAME="
  // or "?" when the attribute is absent, which IsInteger rejects.
  for (size_t at = modes.find("<MODE "); at != std::string::npos; at = modes.find("<MODE ", at + 1), ++rows) {
    const std::string el = modes.substr(at, modes.find("/>", at) - at);
    auto attr = [&](const char* name) {
      const size_t a = el.find(std::string(name) + "=\"");
      if (a == std::string::npos) return std::string("?");
      const size_t v = a + std::strlen(name) + 2;
      return el.substr(v, el.find('"', v) - v);
    };
    EXPECT_TRUE(IsInteger(attr("RES")) && IsInteger(attr("FLAGS"))) << el;
    // The && keeps std::stoi from running on a value that is not an integer.
    EXPECT_TRUE(IsInteger(attr("MODE")) && ExpectedModeKeys().count(std::stoi(attr("MODE")))) << el;
  }
  EXPECT_GT(rows, 0);
}

// Pairs: an identifier ending in 0 holds the 6-byte header (kind, element
// count, element size) of the body held by the next identifier.
TEST_F(ColorData, SmallRecordPairsDescribeTheirBodies) {
  std::set<int> ids;
  for (const auto& [key, bytes] : EnumerateResources(m_mod))
    if (key.rfind("3000/", 0) == 0) ids.insert(std::stoi(Split(key, '/')[1]));
  int pairs = 0;
  for (int id : ids) {
    // Only IDs from 20000 up are paired. An ID ending in 1 needs its partner ending in 0.
    if (id < 20000) continue;
    if (id % 10 == 1) {
      EXPECT_TRUE(ids.count(id - 1)) << id << " has no header";
    }
    if (id % 10 != 0) continue;
    SCOPED_TRACE("pair " + std::to_string(id));
    ++pairs;
    ASSERT_TRUE(ids.count(id + 1));
    const Bytes head = Res(3000, id), body = Res(3000, id + 1);
    ASSERT_EQ(head.size(), 6u);
    EXPECT_GT(U16(head, 2), 0);
    // The u16 at offset 2 is the element count and the u16 at 4 the element size; a count of 12
    // with size 4 demands a 48-byte body.
    EXPECT_EQ(size_t(U16(head, 2)) * U16(head, 4), body.size());
  }
  EXPECT_GE(pairs, 20);  // "most" of the 45 come in pairs
}

// Row tables: u16 row count, then equally long rows. Curves rise
// monotonically and the colour look-up tables are smooth: the data is
// derived, not noise.
TEST_F(ColorData, TablesAreWellFormedAndSmooth) {
  struct Table { int type, id; bool monotoneRows; int width; };
  // width is the entry size in bytes and is used only for monotone tables; the width-4 tables are
  // only checked for shape.
  const Table tables[] = {
      {1001, 101, false, 2}, {1001, 102, true, 2}, {1001, 103, false, 2}, {1001, 104, false, 2},
      {1001, 105, false, 1}, {1001, 106, true, 2}, {1001, 107, true, 2}, {1001, 108, false, 2},
      {1001, 109, false, 2}, {2000, 300, true, 1}, {2000, 301, true, 1}, {2000, 302, true, 1},
      {2000, 305, false, 4}, {2000, 306, false, 4}, {2000, 310, false, 1}, {2000, 314, false, 1},
      {2000, 315, false, 1}, {2000, 317, false, 1}, {2000, 350, false, 1}, {2000, 351, false, 1},
      {2000, 352, false, 1}, {2000, 1010, false, 2}, {2000, 1050, false, 1}, {2000, 1080, true, 2},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(std::to_string(t.type) + "/" + std::to_string(t.id));
    const Bytes b = Res(t.type, t.id);
    ASSERT_GE(b.size(), 4u);
    const size_t rows = U16(b, 0);
    ASSERT_GT(rows, 0u);
    // With rows of equal length, the size minus the 2-byte count must divide evenly: 3 rows of 512
    // bytes make 1538.
    ASSERT_EQ((b.size() - 2) % rows, 0u);
    const size_t rowBytes = (b.size() - 2) / rows;
    if (!t.monotoneRows) continue;
    for (size_t r = 0; r < rows; ++r) {
      const size_t at = 2 + r * rowBytes;
      uint32_t prev = 0;
      for (size_t k = 0; k < rowBytes; k += t.width) {
        const uint32_t v = t.width == 1 ? b[at + k] : U16(b, at + k);
        EXPECT_GE(v, prev) << "row " << r << " entry " << k / t.width;
        prev = v;
      }
      // A row that stays at zero passes the rising check, so each row must end above zero.
      EXPECT_GT(prev, 0u) << "row " << r << " is flat zero";
    }
  }

  for (int id : ContainerIds()) {
    SCOPED_TRACE("clut of " + std::to_string(id));
    const Bytes b = Res(2000, id);
    // Directory entry 6 is clut, with its offset field at 24 + 48 + 4 = 76. After the 68 bytes of
    // grid positions, nodes are four one-byte channels each, with red slowest and blue fastest.
    const size_t clut = U32(b, 24 + 8 * 6 + 4) + 17 * 4;  // past the grid positions
    auto node = [&](int r, int g, int bl, int ch) { return int(b[clut + ((r * 17 + g) * 17 + bl) * 4 + ch]); };
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(node(16, 16, 16, ch), 0) << "white takes no ink";
    EXPECT_GT(node(0, 0, 0, 3), 128) << "black is mostly black ink";
    // Only steps along the blue axis are measured: no channel may change by more than 64 between
    // neighbouring blue nodes.
    int worst = 0;
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int bl = 1; bl < 17; ++bl)
          for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(node(r, g, bl, ch) - node(r, g, bl - 1, ch)));
    EXPECT_LE(worst, 64) << "neighbouring nodes jump";
  }
}

// The entry point returns success whatever the reason.
TEST_F(ColorData, EntryPointSucceedsForEveryReason) {
  const auto* base = reinterpret_cast<const uint8_t*>(m_mod);
  // The entry address comes from the loaded image: DOS header, then e_lfanew to the NT headers,
  // then the entry RVA added to the base.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  ASSERT_NE(nt->OptionalHeader.AddressOfEntryPoint, 0u);
  using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
  auto entry = reinterpret_cast<Entry>(const_cast<uint8_t*>(base) + nt->OptionalHeader.AddressOfEntryPoint);
  for (DWORD reason : {DWORD(DLL_PROCESS_ATTACH), DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH),
                       DWORD(DLL_PROCESS_DETACH), DWORD(0x1234)})
    EXPECT_TRUE(entry(m_mod, reason, nullptr)) << "reason " << reason;
}

// Runs without the fixture, so the DLL must start unloaded. After each of 50 load/unload cycles,
// the name must no longer resolve and the region at the old base must be free; handle counts are
// compared only when both queries succeed.
TEST(ColorDataLoading, LoadingAndUnloadingLeavesNothingBehind) {
  ASSERT_EQ(GetModuleHandleW(L"colordata.dll"), nullptr);
  DWORD handlesBefore = 0, handlesAfter = 0;
  const BOOL counted = GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
  for (int i = 0; i < 50; ++i) {
    HMODULE mod = LoadLibraryW(X64Path().c_str());
    ASSERT_NE(mod, nullptr) << "load " << i << ": " << GetLastError();
    // Threads started and ended while the library is loaded are not its business.
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    ASSERT_TRUE(FreeLibrary(mod));
    ASSERT_EQ(GetModuleHandleW(L"colordata.dll"), nullptr) << "still loaded after unload " << i;
    MEMORY_BASIC_INFORMATION mbi{};
    ASSERT_NE(VirtualQuery(mod, &mbi, sizeof mbi), 0u);
    EXPECT_EQ(mbi.State, DWORD(MEM_FREE)) << "image still mapped after unload " << i;
  }
  if (counted && GetProcessHandleCount(GetCurrentProcess(), &handlesAfter)) {
    EXPECT_EQ(handlesAfter, handlesBefore);
  }
}

// Both files read as they are: no exports, only system imports, the right
// machine, and the parser agrees with the loader on the x64 file.
TEST(ColorDataFiles, X64FileMatchesWhatTheLoaderSees) {
  PeImage img;
  std::string error;
  ASSERT_TRUE(ParsePeImage(ReadFile(X64Path()), img, error)) << error;
  // 0x8664 is the PE machine value for x64; 0x14c below is the one for x86.
  EXPECT_EQ(img.machine, 0x8664);
  EXPECT_TRUE(img.dll);
  EXPECT_FALSE(img.hasExportDirectory);
  EXPECT_EQ(img.importedDlls, std::vector<std::string>{"KERNEL32.dll"});

  HMODULE mod = LoadLibraryW(X64Path().c_str());
  ASSERT_NE(mod, nullptr);
  const auto loaded = EnumerateResources(mod);
  FreeLibrary(mod);
  // The counts are compared first so a difference in number shows on its own, then the maps are
  // compared key for key and byte for byte.
  EXPECT_EQ(img.resources.size(), loaded.size());
  EXPECT_TRUE(img.resources == loaded);
}

// Both files are only parsed, since a 64-bit test process cannot load the x86 DLL. Equal sizes
// plus finding every x64 key in the x86 map make the key sets equal.
TEST(ColorDataFiles, X86FileCarriesTheSameResourcesByteForByte) {
  const std::wstring path = X86Path();
  ASSERT_FALSE(path.empty()) << "COLORDATA_X86_DLL is not set (configure with STM_X86_BUILD_DIR)";
  const Bytes file = ReadFile(path);
  ASSERT_FALSE(file.empty()) << "x86 colordata.dll missing: build the x86 tree first ("
                             << std::string(path.begin(), path.end()) << ")";
  PeImage x86, x64;
  std::string error;
  ASSERT_TRUE(ParsePeImage(file, x86, error)) << error;
  ASSERT_TRUE(ParsePeImage(ReadFile(X64Path()), x64, error)) << error;
  EXPECT_EQ(x86.machine, 0x14c);
  EXPECT_TRUE(x86.dll);
  EXPECT_NE(x86.entryRva, 0u);
  EXPECT_FALSE(x86.hasExportDirectory);
  EXPECT_EQ(x86.importedDlls, std::vector<std::string>{"KERNEL32.dll"});

  ASSERT_EQ(x86.resources.size(), x64.resources.size());
  for (const auto& [key, bytes] : x64.resources) {
    auto it = x86.resources.find(key);
    ASSERT_NE(it, x86.resources.end()) << key << " missing from x86";
    EXPECT_TRUE(it->second == bytes) << key << " differs";
  }
}

}  // namespace
