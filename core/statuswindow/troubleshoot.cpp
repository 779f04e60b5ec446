/*
 * Runs the troubleshooting action a status chose: RunTroubleShooting switches on the record's
 * kind, opening a document, a modal step guide, or a utility export through CallUtility.
 * CallUtility loads the utility library named in the printer information record for the one call,
 * picks the export by kind and passes it that record's printer, driver, port and model ID.
 */
#include "core/statuswindow/troubleshoot.h"

#include "core/status/printerstatus.h"
#include "core/statuswindow/stepguidedlg.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"
#include "foundation/shellopen.h"

namespace {

using PFN_UtilityCall = BOOL(WINAPI*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                      const wchar_t* modelId);
using PFN_UtilityCallParam = BOOL(WINAPI*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                           const wchar_t* modelId, WORD parameter);

void CallUtility(int kind, WORD parameter, CTraceScope& trace) {
  const CBaseInfo& record = BaseInfo();
  // The library is freed when utility leaves scope, so the export's own windows must be done
  // before it returns.
  CScopedModule utility(LoadModuleSafely(record.m_szUtilityPath));
  if (!utility) {
    trace.Write(L"Error : LoadLibrary %ls\n", record.m_szUtilityPath);
    return;
  }
  // Any kind other than the three named selects WndMethodPaperJamW; only the four utility kinds
  // reach here.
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
  // Only the ink replacement window export takes the extra WORD parameter.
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

CTroubleRecord CTroubleRecord::Of(const CPrinterStatus& status) {
  return {status.GetTroubleType(), status.GetTroubleText(), status.GetTroubleResource(), status.GetTroubleParam()};
}

int RunTroubleShooting(HWND owner, const CTroubleRecord& record, HMODULE resources) {
  CTraceScope trace(L"RunTroubleShooting");
  trace.Write(L"Trouble type : %d\n", record.kind);
  switch (record.kind) {
    case kTroubleNone:
      return kTroubleNone;
    case kTroubleDocument:
      // A document or an address, never a command line.
      if (!record.target.empty()) ShellOpener().OpenDocument(owner, record.target);
      break;
    case kTroubleGuide: {
      CStepGuideDlg guide(owner, resources, record.guide);
      // DoModal blocks in its own loop until the guide closes.
      guide.DoModal();
      break;
    }
    case kTroubleInkReplacementProgram:
    case kTroubleInkReplacementWindow:
    case kTroubleSetupProgram:
    case kTroublePaperJamWindow:
      CallUtility(record.kind, record.parameter, trace);
      break;
    // An unknown kind does nothing but is still returned.
    default:
      break;
  }
  return record.kind;
}
