#include "core/preferences/prefshelp.h"

#include "foundation/diaglog.h"
#include "foundation/safeload.h"

namespace {

// HtmlHelpW of the HTML Help control, loaded once: a help window lives in
// this process and needs the control as long as it shows.
using PFN_HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

PFN_HtmlHelpW HtmlHelpEntry() {
  static PFN_HtmlHelpW entry = [] {
    HMODULE control = LoadModuleSafely(L"hhctrl.ocx");
    return control != nullptr ? reinterpret_cast<PFN_HtmlHelpW>(GetProcAddress(control, "HtmlHelpW")) : nullptr;
  }();
  return entry;
}

class CSystemHelp : public CHelpSystem {
 public:
  HWND CallHtmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) override {
    PFN_HtmlHelpW htmlHelp = HtmlHelpEntry();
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
