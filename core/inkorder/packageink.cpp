/*
 * Maps ink colour letters to an ink number and a picture through one fixed table, and searches the
 * resource library's ink table of 6-byte records. It also checks a packed bitmap's header against
 * its byte count before the printing code reads it, and places the picture on the printed page.
 * Resource bytes are read only through the little-endian helpers and within the size given.
 */
#include "core/inkorder/packageink.h"

#include <cstdint>
#include <limits>

#include "core/inkorder/packageres.h"

namespace {

struct InkRow {
  std::wstring_view letters;
  uint16_t inkNo;
  int picture;
};
// Letters are compared exactly, so case matters and "CL" and "CLR" are different rows; the first
// match wins.
constexpr InkRow kInks[] = {
    {L"BK", 0, 31200},  {L"C", 1, 31201},   {L"M", 2, 31202},   {L"Y", 3, 31203},   {L"LC", 4, 31204},
    {L"LM", 5, 31205},  {L"DY", 6, 31206},  {L"GR", 7, 31207},  {L"PH", 8, 31208},  {L"MB", 9, 31209},
    {L"RD", 10, 31210}, {L"BL", 11, 31221}, {L"CLR", 12, 31222}, {L"CL", 99, IDB_PACKAGE_CLEANING},
};
constexpr const InkRow& kBlack = kInks[0];

const InkRow& RowOf(std::wstring_view letters) {
  for (const InkRow& row : kInks) {
    if (row.letters == letters) return row;
  }
  // Unknown letters, the empty string included, fall back to the "BK" row: ink number 0.
  return kBlack;
}

constexpr size_t kRecordBytes = 6;

// Bytes are assembled little-endian whatever the host order, as the resource formats store them.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Header sizes of the info header and its later versions.
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaxHeaderBytes = 124;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
// Larger pictures are not a cartridge picture.
constexpr int64_t kMaxSide = 32768;

}  // namespace

uint16_t PackageInkNumber(std::wstring_view letters) { return RowOf(letters).inkNo; }

int PackagePictureId(std::wstring_view letters) { return RowOf(letters).picture; }

bool FindPackageInk(const uint8_t* table, size_t size, uint16_t inkNo, PackageInkRecord* out) {
  if (table == nullptr) return false;
  bool any = false;
  PackageInkRecord first;
  // A trailing partial record is never read. For example, with size 14 the records at 0 and 6 are
  // read and the last 2 bytes are ignored.
  for (size_t at = 0; at + kRecordBytes <= size; at += kRecordBytes) {
    PackageInkRecord record{Word(table + at), Word(table + at + 2), Word(table + at + 4)};
    if (record.inkNo == kPackageInkTableEnd) break;
    if (record.inkNo == inkNo) {
      *out = record;
      return true;
    }
    // The first record read, unless it is the end record, becomes the fallback result.
    if (!any) first = record;
    any = true;
  }
  if (any) *out = first;
  return any;
}

bool ReadPackedDib(const uint8_t* data, size_t size, PackedDib* out) {
  if (data == nullptr || size < kInfoHeaderBytes) return false;
  const uint32_t headerBytes = Dword(data);
  // The header must be 40 to 124 bytes and lie within the data.
  if (headerBytes < kInfoHeaderBytes || headerBytes > kMaxHeaderBytes || headerBytes > size) return false;
  const int32_t width = static_cast<int32_t>(Dword(data + 4));
  const int32_t height = static_cast<int32_t>(Dword(data + 8));
  const uint16_t planes = Word(data + 12);
  const uint16_t bitCount = Word(data + 14);
  const uint32_t compression = Dword(data + 16);
  const uint32_t coloursUsed = Dword(data + 32);
  // INT32_MIN is refused, so the printing code can negate a top-down height without overflow.
  if (planes != 1 || width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width > kMaxSide || rows > kMaxSide) return false;

  uint64_t tableBytes = 0;
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      if (compression != kRgb) return false;
      // Example: at 4 bits the table holds at most 16 entries; a count of 0 means the full table,
      // 64 bytes.
      const uint32_t most = 1u << bitCount;
      if (coloursUsed > most) return false;
      tableBytes = 4ull * (coloursUsed != 0 ? coloursUsed : most);
      break;
    }
    case 16:
    case 24:
    case 32:
      if (compression == kBitFields) {
        if (bitCount == 24) return false;
        // The three masks follow a plain info header; later headers hold them.
        if (headerBytes == kInfoHeaderBytes) tableBytes = 12;
      } else if (compression != kRgb) {
        return false;
      }
      if (coloursUsed > 256) return false;
      tableBytes += 4ull * coloursUsed;
      break;
    default:
      return false;
  }
  // Rows are padded to 4 bytes. Example: width 200 at 24 bits gives (4800 + 31) / 32 = 150 words,
  // a stride of 600 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  const uint64_t bitsOffset = headerBytes + tableBytes;
  // The sum is done in 64 bits: at the largest side, 32768 at 32 bits, stride times rows is 2^32
  // and does not wrap.
  if (bitsOffset + stride * static_cast<uint64_t>(rows) > size) return false;
  out->width = width;
  out->height = height;
  out->bitsOffset = static_cast<size_t>(bitsOffset);
  return true;
}

PackagePlacement PlacePackagePicture(int bitmapWidth, int bitmapHeight, Dpi screen, Dpi printer) {
  PackagePlacement at;
  // Any DPI of zero or below gives an all-zero placement, so nothing is drawn.
  if (screen.x <= 0 || screen.y <= 0 || printer.x <= 0 || printer.y <= 0) return at;
  constexpr double kMmPerInch = 25.4;
  constexpr double kAreaWidthMm = 80.0;
  constexpr double kAreaHeightMm = 100.0;
  const double sx = static_cast<double>(printer.x) / screen.x;
  const double sy = static_cast<double>(printer.y) / screen.y;
  at.width = static_cast<int>(bitmapWidth * sx);
  at.height = static_cast<int>(bitmapHeight * sy);
  const double dotsPerMmX = printer.x / kMmPerInch;
  const double dotsPerMmY = printer.y / kMmPerInch;
  // Example: 200 by 300 pixels at 96 and 600 DPI become 1250 by 1875 dots. At 23.62 dots per mm
  // the area is 1889.8 by 2362.2 dots, so x = 319 and y = 243.
  const double x = (kAreaWidthMm - at.width / dotsPerMmX) * 0.5 * dotsPerMmX;
  const double y = (kAreaHeightMm - at.height / dotsPerMmY) * 0.5 * dotsPerMmY;
  // A picture larger than the area gives a negative offset, clamped to 0, so it starts at the
  // area's edge and runs past it.
  at.x = x > 0 ? static_cast<int>(x) : 0;
  at.y = y > 0 ? static_cast<int>(y) : 0;
  return at;
}
