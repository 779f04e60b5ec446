// Opening documents, addresses and help files for the user: the shell opens
// a document or an address with its registered program, HTML Help and
// WinHelp show a help file at a context. Every caller goes through here, so
// tests record what would open instead of starting a browser or a viewer.
//
//   if (!ShellOpener().OpenDocument(owner, address)) ... show the failure
//   HWND help = ShellOpener().OpenHtmlHelp(helpFile, context);
//
// A document or address is only ever opened as such: the default verb, no
// parameters, never a command line of ours.
#pragma once
#include <windows.h>

#include <string>

class CShellOpener {
 public:
  virtual ~CShellOpener() = default;
  // ShellExecuteW(owner, default verb, target, no parameters, no folder,
  // show normal): its result (above 32 on success).
  virtual INT_PTR OpenDocument(HWND owner, const std::wstring& target) = 0;
  // HtmlHelpW(desktop, file, HH_HELP_CONTEXT, context): the help window, or
  // null.
  virtual HWND OpenHtmlHelp(const std::wstring& file, DWORD context) = 0;
  // WinHelpW(desktop, file, HELP_CONTEXT, context).
  virtual bool OpenWinHelp(const std::wstring& file, DWORD context) = 0;
  // HtmlHelpW(desktop, file, HH_DISPLAY_TOPIC, 0): the help window, or
  // null. An opener that does not show help files answers null.
  virtual HWND OpenHtmlHelpTopic(const std::wstring& file) {
    (void)file;
    return nullptr;
  }
  // WinHelpW(desktop, file, HELP_FORCEFILE, 0). An opener that does not show
  // help files answers false.
  virtual bool OpenWinHelpFile(const std::wstring& file) {
    (void)file;
    return false;
  }
};

// The opener in use: the system's, unless a test replaced it.
CShellOpener& ShellOpener();

// HtmlHelpW of the HTML Help control, loaded once without the current folder
// in the search order; null when the control is missing.
using PFN_HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
PFN_HtmlHelpW HtmlHelpFunction();

// Hooks for the tests; the product never calls them.
namespace shellopen_testing {
// Null restores the system's opener.
void SetShellOpener(CShellOpener* opener);
}  // namespace shellopen_testing
