/*
 * Prints one cartridge picture from the bitmap library. The bitmap resource is checked with
 * ReadPackedDib, and a printer DC is created with the printer's default device mode. The picture
 * is then scaled from screen to printer DPI and centred by PlacePackagePicture, and one page is
 * sent. A failure at any step is logged and returns false; a page that fails aborts the document.
 */
#include "core/inkorder/packageprint.h"

#include <vector>

#include "core/inkorder/packageink.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"

namespace {

// A document name longer than this is cut.
constexpr size_t kMaxDocumentName = 128;

// The printer's default device mode: the user's (level 9), else the
// printer's own (level 2). Empty when neither is there.
std::vector<BYTE> DefaultDevMode(const std::wstring& printerName) {
  CScopedPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), printer.Receive(), nullptr)) return {};
  for (DWORD level : {9u, 2u}) {
    std::vector<BYTE> info;
    if (!FillSpoolerBuffer(info, [&](BYTE* data, DWORD size, DWORD* needed) {
          return GetPrinterW(printer.Get(), level, data, size, needed);
        }) ||
        info.empty()) {
      continue;
    }
    const DEVMODEW* mode = level == 9 ? reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode
                                      : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    // A dmSize that ends before dmFields is refused, so dmSize and dmDriverExtra can be read.
    if (mode == nullptr || mode->dmSize < offsetof(DEVMODEW, dmFields)) continue;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(mode);
    // The copy includes the driver's private bytes after the public part; for example, dmSize 220
    // plus 1000 extra bytes copies 1220 bytes.
    const size_t size = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
    // The device mode lies inside the answer the spooler filled.
    if (bytes < info.data() || bytes + size > info.data() + info.size()) continue;
    // The mode is copied out because info is freed at the end of each iteration.
    return std::vector<BYTE>(bytes, bytes + size);
  }
  return {};
}

}  // namespace

bool PrintPackagePicture(const std::wstring& printerName, const std::wstring& title, HINSTANCE bitmaps,
                         int pictureId, HWND pictureControl) {
  CTraceScope trace(L"PrintPackagePicture");
  if (bitmaps == nullptr) {
    trace.Write(L"error : hInst == NULL\n");
    return false;
  }
  if (pictureId == 0) {
    trace.Write(L"error : BMP ID == 0\n");
    return false;
  }
  HRSRC found = FindResourceW(bitmaps, MAKEINTRESOURCEW(pictureId), RT_BITMAP);
  HGLOBAL loaded = found != nullptr ? LoadResource(bitmaps, found) : nullptr;
  const BYTE* dib = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  PackedDib picture;
  // SizeofResource bounds the header check, so the bits offset and the rows lie within the
  // resource.
  if (dib == nullptr || !ReadPackedDib(dib, SizeofResource(bitmaps, found), &picture)) {
    trace.Write(L"error : bitmap %d\n", pictureId);
    return false;
  }

  std::vector<BYTE> devMode = DefaultDevMode(printerName);
  if (devMode.empty()) {
    trace.Write(L"Failed to get DEVMODE\n");
    return false;
  }
  CScopedDC dc(CreateDCW(nullptr, printerName.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data())));
  if (!dc) {
    trace.Write(L"::CreateDC failed\n");
    return false;
  }

  Dpi screen;
  {
    // Screen DPI comes from the picture control's window DC, which is released when the block
    // ends.
    CScopedWindowDC screenDc(pictureControl);
    screen = {GetDeviceCaps(screenDc.Get(), LOGPIXELSX), GetDeviceCaps(screenDc.Get(), LOGPIXELSY)};
  }
  const Dpi printerDpi{GetDeviceCaps(dc.Get(), LOGPIXELSX), GetDeviceCaps(dc.Get(), LOGPIXELSY)};
  // ReadPackedDib has already refused INT32_MIN, so this negation fits in an int.
  const int rows = picture.height < 0 ? -picture.height : picture.height;
  const PackagePlacement at = PlacePackagePicture(picture.width, rows, screen, printerDpi);

  const std::wstring name = title.substr(0, kMaxDocumentName);
  DOCINFOW doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name.c_str();
  if (StartDocW(dc.Get(), &doc) <= 0) {
    trace.Write(L"error : StartDoc\n");
    return false;
  }
  bool printed = StartPage(dc.Get()) > 0;
  if (printed) {
    // The whole bitmap is the source, and the packed header at dib serves as the BITMAPINFO, with
    // its colour table following it.
    printed = StretchDIBits(dc.Get(), at.x, at.y, at.width, at.height, 0, 0, picture.width, rows,
                            dib + picture.bitsOffset, reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS,
                            SRCCOPY) != static_cast<int>(GDI_ERROR);
    // EndPage runs even when the drawing failed, so the page is closed before any abort.
    printed = EndPage(dc.Get()) > 0 && printed;
  }
  // Only a fully printed page ends the document; otherwise AbortDoc drops the job.
  if (printed) {
    EndDoc(dc.Get());
  } else {
    trace.Write(L"error : page not printed\n");
    AbortDoc(dc.Get());
  }
  return printed;
}
