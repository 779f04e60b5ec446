/*
 * Implements the opener with the shell and the two help systems: each call passes its arguments to
 * ShellExecuteW, HtmlHelpW or WinHelpW, owning help windows by the desktop, logs the result and
 * returns it. ShellOpener hands out a test's opener while one is set, else one system opener made
 * on first use.
 */
#include "shellopen.h"

#include <shellapi.h>

#include "diaglog.h"
#include "safeload.h"

namespace {

constexpr UINT kHhHelpContext = 0x000F;  // HH_HELP_CONTEXT
constexpr UINT kHhDisplayTopic = 0x0000;  // HH_DISPLAY_TOPIC

class CSystemShellOpener : public CShellOpener {
 public:
  INT_PTR OpenDocument(HWND owner, const std::wstring& target) override {
    CTraceScope trace(L"OpenDocument");
    // ShellExecuteW's HINSTANCE is a status code, so it is cast to INT_PTR for the caller and the
    // log.
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    trace.Write(L"ShellExecute %ls : %d\n", target.c_str(), static_cast<int>(result));
    return result;
  }

  HWND OpenHtmlHelp(const std::wstring& file, DWORD context) override {
    CTraceScope trace(L"OpenHtmlHelp");
    PFN_HtmlHelpW htmlHelp = HtmlHelpFunction();
    // A missing hhctrl.ocx or HtmlHelpW export ends here with null.
    if (htmlHelp == nullptr) {
      trace.Write(L"Error : no HTML Help\n");
      return nullptr;
    }
    HWND window = htmlHelp(GetDesktopWindow(), file.c_str(), kHhHelpContext, context);
    trace.Write(L"HtmlHelp %ls %lu : %p\n", file.c_str(), static_cast<unsigned long>(context), window);
    return window;
  }

  bool OpenWinHelp(const std::wstring& file, DWORD context) override {
    CTraceScope trace(L"OpenWinHelp");
    const BOOL ok = WinHelpW(GetDesktopWindow(), file.c_str(), HELP_CONTEXT, context);
    trace.Write(L"WinHelp %ls %lu : %d\n", file.c_str(), static_cast<unsigned long>(context), ok);
    return ok != FALSE;
  }

  HWND OpenHtmlHelpTopic(const std::wstring& file) override {
    CTraceScope trace(L"OpenHtmlHelpTopic");
    PFN_HtmlHelpW htmlHelp = HtmlHelpFunction();
    if (htmlHelp == nullptr) {
      trace.Write(L"Error : no HTML Help\n");
      return nullptr;
    }
    HWND window = htmlHelp(GetDesktopWindow(), file.c_str(), kHhDisplayTopic, 0);
    trace.Write(L"HtmlHelp %ls : %p\n", file.c_str(), window);
    return window;
  }

  bool OpenWinHelpFile(const std::wstring& file) override {
    CTraceScope trace(L"OpenWinHelpFile");
    const BOOL ok = WinHelpW(GetDesktopWindow(), file.c_str(), HELP_FORCEFILE, 0);
    trace.Write(L"WinHelp %ls : %d\n", file.c_str(), ok);
    return ok != FALSE;
  }
};

CShellOpener* g_testOpener = nullptr;

}  // namespace

// The help window lives inside this process and needs the control for as
// long as it shows, so the control is loaded once and stays.
PFN_HtmlHelpW HtmlHelpFunction() {
  // The lambda runs only on the first call, and a failed load is cached as null, so it is never
  // retried.
  static PFN_HtmlHelpW entry = [] {
    HMODULE control = LoadModuleSafely(L"hhctrl.ocx");
    return control != nullptr ? reinterpret_cast<PFN_HtmlHelpW>(GetProcAddress(control, "HtmlHelpW")) : nullptr;
  }();
  return entry;
}

CShellOpener& ShellOpener() {
  static CSystemShellOpener system;
  // g_testOpener is read on every call, so SetShellOpener takes effect at once.
  return g_testOpener != nullptr ? *g_testOpener : system;
}

namespace shellopen_testing {
// The opener is not owned; the test keeps it alive until it sets null.
void SetShellOpener(CShellOpener* opener) { g_testOpener = opener; }
}  // namespace shellopen_testing
