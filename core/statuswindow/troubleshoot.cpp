#include "core/statuswindow/troubleshoot.h"

#include "core/status/printerstatus.h"
#include "core/statuswindow/stepguidedlg.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"
#include "foundation/shellopen.h"

namespace {

constexpr int kTroubleDocument = 1;

using PFN_UtilityCall = BOOL(WINAPI*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                      const wchar_t* modelId);
using PFN_UtilityCallParam = BOOL(WINAPI*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                           const wchar_t* modelId, WORD parameter);

void CallUtility(int kind, WORD parameter, CTraceScope& trace) {
  const CBaseInfo& record = BaseInfo();
  CScopedModule utility(LoadModuleSafely(record.m_szUtilityPath));
  if (!utility) {
    trace.Write(L"Error : LoadLibrary %ls\n", record.m_szUtilityPath);
    return;
  }
  const char* name = kind == kTroubleInkReplacementProgram  ? "UtInkReplacementW"
                     : kind == kTroubleInkReplacementWindow ? "WndInkReplacementW"
                     : kind == kTroubleSetupProgram         ? "UtSetupfromStmW"
                                                            : "WndMethodPaperJamW";
  FARPROC entry = GetProcAddress(utility.Get(), name);
  if (entry == nullptr) {
    trace.Write(L"Error : no %hs\n", name);
    return;
  }
  BOOL result;
  if (kind == kTroubleInkReplacementWindow) {
    result = reinterpret_cast<PFN_UtilityCallParam>(entry)(record.m_szPrinterName, record.m_szDriverName,
                                                           record.m_szPortName, record.m_szModelID, parameter);
  } else {
    result = reinterpret_cast<PFN_UtilityCall>(entry)(record.m_szPrinterName, record.m_szDriverName,
                                                      record.m_szPortName, record.m_szModelID);
  }
  trace.Write(L"%hs : %d\n", name, result);
}

}  // namespace

int RunTroubleShooting(HWND owner, const CPrinterStatus& status, HMODULE resources) {
  CTraceScope trace(L"RunTroubleShooting");
  const int kind = status.GetTroubleType();
  trace.Write(L"Trouble type : %d\n", kind);
  switch (kind) {
    case kTroubleNone:
      return kTroubleNone;
    case kTroubleDocument:
      // A document or an address, never a command line.
      if (!status.GetTroubleText().empty()) ShellOpener().OpenDocument(owner, status.GetTroubleText());
      break;
    case kTroubleGuide: {
      CStepGuideDlg guide(owner, resources, status.GetTroubleResource());
      guide.DoModal();
      break;
    }
    case kTroubleInkReplacementProgram:
    case kTroubleInkReplacementWindow:
    case kTroubleSetupProgram:
    case kTroublePaperJamWindow:
      CallUtility(kind, status.GetTroubleParam(), trace);
      break;
    default:
      break;
  }
  return kind;
}
