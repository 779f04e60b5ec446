/*
 * Routes the dialog's help calls through one CHelpSystem. By default that is a function-local
 * object forwarding to HtmlHelpW, found through HtmlHelpFunction, and to WinHelpW. HelpSystem
 * reads the test pointer on every call, so SetHelpSystem, or null to undo it, takes effect at the
 * next call.
 */
#include "core/preferences/prefshelp.h"

#include "foundation/diaglog.h"
#include "foundation/shellopen.h"

namespace {

class CSystemHelp : public CHelpSystem {
 public:
  HWND CallHtmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) override {
    PFN_HtmlHelpW htmlHelp = HtmlHelpFunction();
    // Without an HtmlHelpW function the call is logged and returns null, the same result a failed
    // HtmlHelpW call would give.
    if (htmlHelp == nullptr) {
      CTraceScope trace(L"CSystemHelp::HtmlHelp");
      trace.Write(L"Error : no HTML Help\n");
      return nullptr;
    }
    return htmlHelp(caller, file, command, data);
  }
  BOOL CallWinHelp(HWND caller, const wchar_t* file, UINT command, ULONG_PTR data) override {
    return WinHelpW(caller, file, command, data);
  }
};

CHelpSystem* g_testHelp = nullptr;

}  // namespace

CHelpSystem& HelpSystem() {
  static CSystemHelp system;
  return g_testHelp != nullptr ? *g_testHelp : system;
}

namespace prefshelp_testing {
void SetHelpSystem(CHelpSystem* help) { g_testHelp = help; }
}  // namespace prefshelp_testing
