/*
 * Shows the monitoring preferences of one printer and applies its tray icon choice.
 * HasSmartOrdering picks the dialog class: the ink-ordering variant when the driver's SMRT_PURVEX
 * setting names an existing file, else the plain one. On OK the dialog's tray icon flag goes both
 * to the logon entry and to the tray icon program. The return code tells the caller how the dialog
 * ended.
 */
#include "core/preferences/statusmonitorsetting.h"

#include <memory>

#include "core/preferences/stmenvdlg.h"
#include "core/preferences/stmenvdlg2.h"
#include "core/trayreg/trayreg.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"

namespace {

// The ink-ordering check boxes come with the smart ordering library: the
// driver setting must name a file that is there.
bool HasSmartOrdering(const wchar_t* driver, const wchar_t* printer) {
  const std::wstring library = GetDriverString(L"SMRT_PURVEX", driver != nullptr ? driver : L"",
                                               printer != nullptr ? printer : L"");
  if (library.empty()) return false;
  const DWORD attributes = GetFileAttributesW(library.c_str());
  // Only an existing path that is not a directory counts, so a setting that names a folder or a
  // missing file selects the plain dialog.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

int StatusMonitorSetting(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                         const wchar_t* dataFile, const wchar_t* resourceDll) {
  CTraceScope trace(L"StatusMonitorSetting");
  const bool smart = HasSmartOrdering(driver, printer);
  trace.Write(L"Dialog : %ls\n", smart ? L"CStmEnvDlg2" : L"CStmEnvDlg");
  std::unique_ptr<CStmEnvDlg> dialog = smart ? std::make_unique<CStmEnvDlg2>() : std::make_unique<CStmEnvDlg>();
  dialog->SetIdentity(printer, driver, port, model, dataFile, resourceDll);
  if (!dialog->Initialize()) return -1;
  const INT_PTR answer = dialog->DoModal();
  trace.Write(L"DoModal : %d\n", static_cast<int>(answer));
  if (answer == IDOK) {
    const int enable = dialog->GetTrayIconEnable();
    RegStartupEntry(enable, printer, driver, port, model);
    StartTrayIconExe(enable, printer, driver, port, model);
    return 0;
  }
  // Any other answer, such as -1 from a dialog window that could not be created, becomes -3.
  return answer == IDCANCEL ? 1 : -3;
}
