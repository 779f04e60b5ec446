// What the package pop-up shows for an ink: the colour letters the ink
// monitor stored for the ink position give the ink number of the second
// form (looked up in the package resource library's ink table) and the
// picture of the first form; and where the picture goes on the page when it
// is printed.
//
//   PackageInkRecord record;
//   if (FindPackageInk(tableBytes, tableSize, PackageInkNumber(L"C"), &record)) ... record.bmpId, record.strId
//   PackagePlacement at = PlacePackagePicture(200, 300, {96, 96}, {600, 600});
//
// Platform-neutral: the table and the bitmap come from a driver's library
// and are read within the bytes given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Ink number of the second form and picture of the first form for the
// colour letters ("BK", "C", ... "CL"); unknown letters count as black.
uint16_t PackageInkNumber(std::wstring_view letters);
int PackagePictureId(std::wstring_view letters);

// A record of PackageInkTable: three little-endian 16-bit values.
struct PackageInkRecord {
  uint16_t inkNo = 0;
  uint16_t bmpId = 0;
  uint16_t strId = 0;
};
// wInkNo of the record that ends the table.
inline constexpr uint16_t kPackageInkTableEnd = 0xFFFF;

// The first record of the table with the ink number, else the table's first
// record. The table ends at its end record or with the bytes, whichever
// comes first (a part record is not read). False when it holds no record.
bool FindPackageInk(const uint8_t* table, size_t size, uint16_t inkNo, PackageInkRecord* out);

// The header of a packed device-independent bitmap (a bitmap resource):
// what printing it needs. Refused (false) unless the header, the colour
// table and the pixel rows it announces all lie within the bytes.
struct PackedDib {
  int32_t width = 0;
  int32_t height = 0;     // rows; the header may store it negative (top-down)
  size_t bitsOffset = 0;  // from the start: header plus colour table
};
bool ReadPackedDib(const uint8_t* data, size_t size, PackedDib* out);

struct Dpi {
  int x = 0;
  int y = 0;
};
// Where the picture goes on the page, in printer pixels: the bitmap at the
// size it has on the screen, centred in an area 80 mm wide and 100 mm high
// at the top left of the page (never left of or above it).
struct PackagePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
PackagePlacement PlacePackagePicture(int bitmapWidth, int bitmapHeight, Dpi screen, Dpi printer);
