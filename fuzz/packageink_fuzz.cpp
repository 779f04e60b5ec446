// The package pop-up's ink table and the header of a picture to print, as a
// driver's library hands them over, of any bytes and any length: read
// within the bytes or refused without a sanitizer report; and the shop
// link's values percent-encoded into unreserved characters only.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/inkorder/packageink.cpp"
#include "foundation/percentencode.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so a read past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  PackageInkRecord record;
  const uint16_t inkNo = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
  if (FindPackageInk(bytes.data(), bytes.size(), inkNo, &record)) Check(record.inkNo != kPackageInkTableEnd);

  PackedDib dib;
  if (ReadPackedDib(bytes.data(), bytes.size(), &dib)) {
    Check(dib.width > 0 && dib.height != 0 && dib.bitsOffset <= bytes.size());
    const PackagePlacement at = PlacePackagePicture(dib.width, dib.height < 0 ? -dib.height : dib.height,
                                                    {96, 96}, {600, 600});
    Check(at.x >= 0 && at.y >= 0);
  }

  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
  for (wchar_t c : PercentEncode(text)) {
    Check((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
          c == L'.' || c == L'_' || c == L'~' || c == L'%');
  }
  return 0;
}
