// Shared by the sample driver module's two halves: the document settings
// (sxdrv.cpp) and the printing preferences sheet (sxdrvsheet.cpp).
#pragma once
#include <windows.h>
#include <compstui.h>

// Public layout of the spooler's DOCUMENTPROPERTYHEADER (not in the mingw
// headers).
struct DocumentPropertyHeader {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

struct SxPaper {
  WORD id;
  const wchar_t* name;
  POINT size;  // tenths of a millimetre
};
inline constexpr SxPaper kPapers[] = {
    {DMPAPER_A4, L"A4", {2100, 2970}},
    {DMPAPER_LETTER, L"Letter", {2159, 2794}},
};

extern HINSTANCE g_hInstance;

bool KnownPaper(short id);
// The driver's defaults for the printer.
void DefaultDevMode(const wchar_t* printer, DEVMODEW* dm);
// Takes the caller's choices among the fields this driver knows.
void MergeDevMode(const DEVMODEW* in, DEVMODEW* dm);

// DrvDocumentPropertySheets with a property sheet request.
LONG DocumentSheetCall(PROPSHEETUI_INFO* info, LPARAM lParam);

// Template and controls of the printing preferences page.
#define IDD_SXDRV_PAGE 100
#define IDC_SXDRV_PORTRAIT 101
#define IDC_SXDRV_LANDSCAPE 102
#define IDC_SXDRV_PAPER 103
#define IDC_SXDRV_COLOR 104
#define IDC_SXDRV_MONO 105
