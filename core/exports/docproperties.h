// The printing preferences of a printer, shown by the driver (the spooler's
// document properties prompt) and stored as the printer's defaults: as its
// default settings (information level 2) when the user may administer the
// printer, else as the global document settings (level 8), else as the
// user's own (level 9).
//
//   int level = EditPrinterDefaults(printerName);  // 2, 8 or 9 stored; 0 not confirmed; -1 failed
//
// Runs on the caller's thread, which the prompt's window blocks. Opening a
// printer for administration and storing settings go through
// PrinterSettingsAccess(), so tests can refuse what the spooler grants.
#pragma once
#include <windows.h>

#include <string>

class CPrinterSettingsAccess {
 public:
  virtual ~CPrinterSettingsAccess() = default;
  // OpenPrinterW with the access asked for.
  virtual BOOL OpenForSettings(const wchar_t* name, ACCESS_MASK access, HANDLE* printer);
  // SetPrinterW.
  virtual BOOL StoreSettings(HANDLE printer, DWORD level, BYTE* info);
};

// The access in use: the spooler's, unless a test replaced it.
CPrinterSettingsAccess& PrinterSettingsAccess();

// Windows NT 5.0 and later: the preferences shown on the printer's
// settings and stored at the first level that takes them. 2, 8 or 9: the
// level that stored them; 0 the user did not confirm; -1 failure.
int EditPrinterDefaults(const std::wstring& printer);
// The Windows 95 family: the preferences shown on a copy of the settings,
// which is not stored. The prompt's result.
int ShowPrinterPreferences(const std::wstring& printer);

// Hooks for the tests; the product never calls them.
namespace docproperties_testing {
// Null restores the spooler's access.
void SetPrinterSettingsAccess(CPrinterSettingsAccess* access);
}  // namespace docproperties_testing
