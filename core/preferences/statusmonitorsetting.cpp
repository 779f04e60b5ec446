#include "core/preferences/statusmonitorsetting.h"

#include <memory>

#include "core/preferences/stmenvdlg.h"
#include "core/trayreg/trayreg.h"
#include "foundation/diaglog.h"

int StatusMonitorSetting(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                         const wchar_t* dataFile, const wchar_t* resourceDll) {
  CTraceScope trace(L"StatusMonitorSetting");
  auto dialog = std::make_unique<CStmEnvDlg>();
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
  return answer == IDCANCEL ? 1 : -3;
}
