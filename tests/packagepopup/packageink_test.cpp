// The package pop-up's rules without windows: which ink number and picture
// a colour gives, the ink table of the package resource library, the
// header of a picture to print, where it goes on the page, and how the
// shop link's values are encoded.
#include "core/inkorder/packageink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/percentencode.h"

namespace {

// Each row is checked on its own because picture ids do not always follow the ink number. BK, C, Y
// and RD give 31200 plus the ink number, but BL (ink 11) gives 31221 and CL (ink 99) gives 31199.
// Lowercase "bk" and unknown "XYZ" fall back to ink 0 and picture 31200, so matching is
// case-sensitive.
TEST(PackageInk, ColourLettersGiveInkNumberAndPicture) {
  struct Case {
    const wchar_t* letters;
    uint16_t inkNo;
    int picture;
  };
  const Case cases[] = {{L"BK", 0, 31200}, {L"C", 1, 31201},   {L"Y", 3, 31203},   {L"RD", 10, 31210},
                        {L"BL", 11, 31221}, {L"CLR", 12, 31222}, {L"CL", 99, 31199}, {L"", 0, 31200},
                        {L"bk", 0, 31200},  {L"XYZ", 0, 31200}};
  for (const Case& c : cases) {
    // The failure message narrows the wide letters one character at a time, which is enough for
    // the ASCII letters in this table.
    EXPECT_EQ(PackageInkNumber(c.letters), c.inkNo) << std::string(c.letters, c.letters + wcslen(c.letters));
    EXPECT_EQ(PackagePictureId(c.letters), c.picture);
  }
}

// Builds a table the way the resource library stores it: each 16-bit word low byte first, so a
// record of three words takes six bytes. For example, 31200 (0x79E0) becomes the bytes E0 79.
std::vector<uint8_t> Table(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

TEST(PackageInk, InkTableLookUp) {
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
    uint16_t inkNo;
    bool found;
    PackageInkRecord record;
  };
  // Three records of ink number, bitmap id and string id, in PackageInkRecord's field order, then
  // the end record whose ink number is 0xFFFF.
  const auto full = Table({0, 31200, 31160, 1, 31201, 31161, 99, 31199, 31170, 0xFFFF, 0, 0});
  std::vector<uint8_t> cut = Table({0, 31200, 31160, 1, 31201, 31161});
  // The seventh byte after two whole records must be ignored; the lookup may only use whole
  // six-byte records.
  cut.push_back(0x63);  // a part record after the last whole one
  // A missing ink number still succeeds and yields the first record. The lookup fails only when no
  // whole record comes before the end record or the end of the bytes. In "nothing after the end
  // record counts", ink 5 sits after 0xFFFF, so the first record {0, 1, 2} is returned.
  const Case cases[] = {
      {"match", full, 1, true, {1, 31201, 31161}},
      {"cleaning cartridge listed", full, 99, true, {99, 31199, 31170}},
      {"not listed: the first record", full, 7, true, {0, 31200, 31160}},
      {"nothing after the end record counts", Table({0, 1, 2, 0xFFFF, 0, 0, 5, 6, 7}), 5, true, {0, 1, 2}},
      {"no end record: read to the last whole record", cut, 1, true, {1, 31201, 31161}},
      {"no end record, not listed", cut, 99, true, {0, 31200, 31160}},
      {"only the end record", Table({0xFFFF, 0, 0}), 0, false, {}},
      {"empty", {}, 0, false, {}},
      {"shorter than a record", Table({0, 31200}), 0, false, {}},
  };
  for (const Case& c : cases) {
    PackageInkRecord record;
    ASSERT_EQ(FindPackageInk(c.table.data(), c.table.size(), c.inkNo, &record), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(record.inkNo, c.record.inkNo) << c.what;
    EXPECT_EQ(record.bmpId, c.record.bmpId) << c.what;
    EXPECT_EQ(record.strId, c.record.strId) << c.what;
  }
  // A null table must fail even with a non-zero size, and without writing through the null record
  // pointer.
  EXPECT_FALSE(FindPackageInk(nullptr, 12, 0, nullptr));
}

// A packed bitmap: info header, colour table, rows.
struct Dib {
  // By default this is a 4x3, 24-bit image with a 40-byte header and no colour table: 40 + 3 rows
  // of 12 bytes is 76 bytes.
  int32_t width = 4, height = 3;
  uint16_t bitCount = 24;
  uint32_t headerSize = 40, compression = 0, coloursUsed = 0;
  size_t tableEntries = 0;
  size_t rowBytes = 12;  // 4 pixels of 24 bits
  size_t rows = 3;
  std::vector<uint8_t> Bytes() const {
    // Only the header fields are filled in; the colour table and rows stay zero because the reader
    // checks sizes, not contents.
    std::vector<uint8_t> b(headerSize + 4 * tableEntries + rowBytes * rows);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put32(0, headerSize);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    // The offsets follow BITMAPINFOHEADER: size at 0, width 4, height 8, planes 12 (set to 1), bit
    // count 14, compression 16, colours used 32.
    b[12] = 1;
    std::memcpy(b.data() + 14, &bitCount, 2);
    put32(16, compression);
    put32(32, coloursUsed);
    return b;
  }
};

// bitsOffset is where the rows start, which is the header plus the colour table. Each rejected
// case claims more bytes than the buffer holds, or uses a format the reader refuses.
TEST(PackageInk, PictureHeaderIsCheckedAgainstItsBytes) {
  struct Case {
    const char* what;
    Dib dib;
    bool ok;
    size_t bitsOffset;
  };
  Dib plain;
  Dib topDown = plain;
  topDown.height = -3;
  Dib tallLie = plain;
  // 4000 rows of 12 bytes would need 48000 bytes, but only 36 bytes of rows exist.
  tallLie.height = 4000;  // more rows than the resource holds
  Dib wideLie = plain;
  // 30000 pixels at 3 bytes each is 90000 bytes for a single row.
  wideLie.width = 30000;
  Dib paletted;
  paletted.bitCount = 8;
  // An 8-bit image with a full 256-entry table of 4 bytes each, so the rows start at 40 + 1024.
  // Four 8-bit pixels make a 4-byte row.
  paletted.tableEntries = 256;
  paletted.rowBytes = 4;
  Dib fewColours = paletted;
  // With coloursUsed 2 the table holds only 2 entries, so the rows start at 40 + 2 * 4 = 48.
  fewColours.coloursUsed = 2;
  fewColours.tableEntries = 2;
  Dib tooManyColours = fewColours;
  // 257 colours cannot be indexed by 8 bits, which allow at most 256.
  tooManyColours.coloursUsed = 257;
  Dib tableMissing = paletted;
  tableMissing.tableEntries = 0;
  // Here 40 header bytes plus 40 rows of 4 bytes is 200 bytes, fewer than the 40 + 1024 an 8-bit
  // table alone needs.
  tableMissing.rows = 40;  // as many bytes, but no room for 256 colours before the rows
  Dib huge = plain;
  huge.headerSize = 4000;
  Dib rle = paletted;
  // Compression 1 on 8-bit rows is refused outright.
  rle.compression = 1;
  Dib fields;
  fields.bitCount = 32;
  // Compression 3 with 32 bits puts three 4-byte masks after the 40-byte header, so the rows start
  // at 52. Four 32-bit pixels make a 16-byte row.
  fields.compression = 3;
  fields.tableEntries = 3;
  fields.rowBytes = 16;
  Dib zeroWidth = plain;
  zeroWidth.width = 0;
  Dib twoBits = plain;
  twoBits.bitCount = 2;
  const Case cases[] = {
      {"24 bits", plain, true, 40},
      {"top-down rows", topDown, true, 40},
      {"height beyond the bytes", tallLie, false, 0},
      {"width beyond the bytes", wideLie, false, 0},
      {"256 colours", paletted, true, 40 + 1024},
      {"2 colours used", fewColours, true, 48},
      {"more colours than the bits allow", tooManyColours, false, 0},
      {"colour table past the bytes", tableMissing, false, 0},
      {"header larger than the bytes", huge, false, 0},
      {"compressed rows", rle, false, 0},
      {"bit fields after a plain header", fields, true, 52},
      {"no width", zeroWidth, false, 0},
      {"2 bits per pixel", twoBits, false, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = c.dib.Bytes();
    PackedDib dib;
    ASSERT_EQ(ReadPackedDib(bytes.data(), bytes.size(), &dib), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(dib.bitsOffset, c.bitsOffset) << c.what;
    }
  }
  const std::vector<uint8_t> bytes = plain.Bytes();
  PackedDib dib;
  // 39 bytes cannot even hold the 40-byte header the first field claims.
  EXPECT_FALSE(ReadPackedDib(bytes.data(), 39, &dib));
  // 75 of the 76 bytes: the header is whole, but the rows fall one byte short.
  EXPECT_FALSE(ReadPackedDib(bytes.data(), bytes.size() - 1, &dib));  // last row cut
}

// Sizes scale from screen dpi to printer dpi, and the picture is centred; a coordinate becomes 0
// when the picture overflows that direction. Example: 200x300 at 96 dpi becomes 1250x1875 at 600
// dpi. The area is about 1889x2362 printer pixels (80x100 mm), so x = (1889 - 1250) / 2 rounded
// down = 319 and y = 243. In the fourth case only x uses 300 dpi: 80 * 300 / 96 = 250.
TEST(PackageInk, PictureIsCentredInTheAreaAtScreenSize) {
  struct Case {
    int width, height;
    Dpi screen, printer;
    PackagePlacement at;
  };
  const Case cases[] = {
      {200, 300, {96, 96}, {600, 600}, {319, 243, 1250, 1875}},
      {400, 300, {96, 96}, {600, 600}, {0, 243, 2500, 1875}},    // wider than the area: at the left edge
      {200, 600, {96, 96}, {600, 600}, {319, 0, 1250, 3750}},    // taller: at the top edge
      {80, 120, {96, 96}, {300, 600}, {347, 806, 250, 750}},     // each direction on its own
      {80, 120, {0, 96}, {600, 600}, {0, 0, 0, 0}},              // no resolution: nothing
  };
  for (const Case& c : cases) {
    const PackagePlacement at = PlacePackagePicture(c.width, c.height, c.screen, c.printer);
    EXPECT_EQ(at.x, c.at.x) << c.width << "x" << c.height;
    EXPECT_EQ(at.y, c.at.y) << c.width << "x" << c.height;
    EXPECT_EQ(at.width, c.at.width);
    EXPECT_EQ(at.height, c.at.height);
  }
}

// Anything outside letters, digits and -_.~ becomes UTF-8 bytes as upper-case %XX. A surrogate
// pair makes one 4-byte sequence, and a lone surrogate becomes U+FFFD (EF BF BD).
TEST(PercentEncode, OnlyUnreservedCharactersStay) {
  EXPECT_EQ(PercentEncode(L"SX-100_a.b~"), L"SX-100_a.b~");
  EXPECT_EQ(PercentEncode(L"a b&c=d/e?f#g%"), L"a%20b%26c%3Dd%2Fe%3Ff%23g%25");
  EXPECT_EQ(PercentEncode(L"\u00e9\u20ac"), L"%C3%A9%E2%82%AC");
  EXPECT_EQ(PercentEncode(L"\U0001F600"), L"%F0%9F%98%80");
  EXPECT_EQ(PercentEncode(std::wstring(1, static_cast<wchar_t>(0xD800))), L"%EF%BF%BD");
  EXPECT_EQ(PercentEncode(L""), L"");
}

}  // namespace
