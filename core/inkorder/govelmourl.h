// CGoVelmoUrl: the printer driver's URL library, which turns a link
// category and the printer's model name into a shop or support address.
// The driver data file names it ("GoVelmoModuleI" of its "User Mode Printer
// Driver Information" section, a file in the data file's folder) and the
// model name ("ModelNameI" there, else "DeviceName" of the section named
// after the driver).
//
//   std::wstring link;
//   if (CGoVelmoUrl::GetGoVelmoUrl(printer, driver, 2, L"st=2&ink1=20", link)) ...
//
// The library is loaded by its full path for one call and unloaded again.
// Any thread.
#pragma once
#include <windows.h>

#include <string>

// The library's functions, bound by name.
using PFN_GV_GetURLW = int(WINAPI*)(DWORD category, LPCWSTR modelName, LPCWSTR additional, LPWSTR* url);
using PFN_GV_freeW = void(WINAPI*)(LPWSTR url);

class CGoVelmoUrl {
 public:
  // The link of `category` for the printer of that driver; `additional` is
  // passed on (null when empty). False when the library or the model name
  // is missing, the library answers no link (a length of 0 or less, or no
  // text), or the link is longer than kMaxLinkChars. The link is the
  // library's text up to its terminating zero, whatever length it reports.
  static bool GetGoVelmoUrl(const std::wstring& printerName, const std::wstring& driverName, DWORD category,
                            const std::wstring& additional, std::wstring& link);
};
