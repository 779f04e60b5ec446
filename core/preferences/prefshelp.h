// The help systems the preferences dialog talks to: HTML Help (the HTML
// Help control's HtmlHelpW) for .chm files and WinHelp for any other help
// file. The dialog calls them only through here, so tests record what
// would be shown instead of opening a viewer.
//
//   HelpSystem().CallHtmlHelp(hwnd, file.c_str(), HH_HELP_CONTEXT, 0x3000);
//   HelpSystem().CallWinHelp(control, file.c_str(), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(topics));
#pragma once
#include <windows.h>

class CHelpSystem {
 public:
  virtual ~CHelpSystem() = default;
  // HtmlHelpW's arguments and result (null when the control is missing).
  virtual HWND CallHtmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) = 0;
  // WinHelpW's arguments and result.
  virtual BOOL CallWinHelp(HWND caller, const wchar_t* file, UINT command, ULONG_PTR data) = 0;
};

// The help system in use: the system's, unless a test replaced it.
CHelpSystem& HelpSystem();

// Hooks for the tests; the product never calls them.
namespace prefshelp_testing {
// Null restores the system's help.
void SetHelpSystem(CHelpSystem* help);
}  // namespace prefshelp_testing
