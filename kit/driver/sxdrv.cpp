// Main module of the Sample Inkjet Driver, registered with the spooler as both
// its driver module and its configuration module. Rendering is not part of the
// sample; what the spooler asks of a configuration module when a printer is
// added or its document settings are read is answered here: the default
// document settings (A4 or Letter, portrait, colour) and the matching device
// capabilities; asked with a property sheet request, it adds its one-page
// printing preferences (sxdrvsheet.cpp).
#include <windows.h>
#include <winspool.h>

#include <cstddef>
#include <cwchar>

#include "sxdrv.h"

namespace {

constexpr WORD kDriverVersion = 0x0100;
constexpr DWORD kFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR |
                          DM_PRINTQUALITY | DM_YRESOLUTION;

}  // namespace

bool KnownPaper(short id) {
  for (const SxPaper& p : kPapers)
    if (p.id == id) return true;
  return false;
}

void DefaultDevMode(const wchar_t* printer, DEVMODEW* dm) {
  ZeroMemory(dm, sizeof(*dm));
  if (printer) wcsncpy(dm->dmDeviceName, printer, CCHDEVICENAME - 1);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmDriverVersion = kDriverVersion;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmFields = kFields;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmCopies = 1;
  dm->dmColor = DMCOLOR_COLOR;
  dm->dmPrintQuality = 600;
  dm->dmYResolution = 600;
}

// Takes the caller's choices among the fields this driver knows.
void MergeDevMode(const DEVMODEW* in, DEVMODEW* dm) {
  if (in->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(in->dmFields)) return;
  const DWORD fields = in->dmFields;
  if ((fields & DM_ORIENTATION) &&
      (in->dmOrientation == DMORIENT_PORTRAIT || in->dmOrientation == DMORIENT_LANDSCAPE))
    dm->dmOrientation = in->dmOrientation;
  if ((fields & DM_PAPERSIZE) && KnownPaper(in->dmPaperSize)) dm->dmPaperSize = in->dmPaperSize;
  if ((fields & DM_COPIES) && in->dmCopies >= 1 && in->dmCopies <= 99)
    dm->dmCopies = in->dmCopies;
  if ((fields & DM_COLOR) && (in->dmColor == DMCOLOR_COLOR || in->dmColor == DMCOLOR_MONOCHROME))
    dm->dmColor = in->dmColor;
}

HINSTANCE g_hInstance = nullptr;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_hInstance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Without a property sheet request (info null), lParam is the document property
// header: with no mode or no output buffer the caller asks for the size of the
// settings, else they are written to the output buffer. With one, the
// printing preferences page takes part in the sheet.
LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info) return DocumentSheetCall(info, lParam);
  auto* dph = reinterpret_cast<DocumentPropertyHeader*>(lParam);
  if (!dph || dph->cbSize < sizeof(DocumentPropertyHeader)) return -1;
  if (dph->fMode == 0 || !dph->pdmOut) {
    dph->cbOut = sizeof(DEVMODEW);
    return static_cast<LONG>(dph->cbOut);
  }
  DEVMODEW dm;
  DefaultDevMode(dph->pszPrinterName, &dm);
  if ((dph->fMode & DM_IN_BUFFER) && dph->pdmIn) MergeDevMode(dph->pdmIn, &dm);
  // A size of 0 means the caller did not say; the buffer then has the size
  // this driver reported when asked (the spooler asks first).
  if (dph->fMode & DM_OUT_BUFFER) {
    if (dph->cbOut != 0 && dph->cbOut < sizeof(DEVMODEW)) return -1;
    *dph->pdmOut = dm;
  }
  return IDOK;
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE, LPWSTR, WORD capability, void* output, DEVMODEW*) {
  constexpr DWORD kPaperCount = sizeof(kPapers) / sizeof(kPapers[0]);
  switch (capability) {
    case DC_FIELDS: return kFields;
    case DC_SIZE: return sizeof(DEVMODEW);
    case DC_EXTRA: return 0;
    case DC_VERSION: return DM_SPECVERSION;
    case DC_DRIVER: return kDriverVersion;
    case DC_COPIES: return 99;
    case DC_ORIENTATION: return 90;
    case DC_COLORDEVICE: return 1;
    case DC_PAPERS:
      if (output)
        for (DWORD i = 0; i < kPaperCount; ++i) static_cast<WORD*>(output)[i] = kPapers[i].id;
      return kPaperCount;
    case DC_PAPERNAMES:
      if (output)
        for (DWORD i = 0; i < kPaperCount; ++i) {
          wchar_t* slot = static_cast<wchar_t*>(output) + i * 64;
          wcsncpy(slot, kPapers[i].name, 63);
          slot[63] = L'\0';
        }
      return kPaperCount;
    case DC_PAPERSIZE:
      if (output)
        for (DWORD i = 0; i < kPaperCount; ++i) static_cast<POINT*>(output)[i] = kPapers[i].size;
      return kPaperCount;
    case DC_BINS:
    case DC_BINNAMES:
      return 0;
    default:
      return GDI_ERROR;
  }
}

}  // extern "C"
