/*
 * Loads monicore.dll from the executable's folder or System32 and binds each export slot by name.
 * The first failure, a failed load or a missing export, becomes the error text. Lookups continue
 * after it, so a caller may check one slot rather than all of them.
 */
#include "tools/stmctl/monicore_api.h"

CMonicoreApi::CMonicoreApi() {
  // monicore.dll lives beside stmctl.exe in the build.
  m_module.Reset(
      LoadLibraryExW(L"monicore.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  // With no module every slot stays null and no lookup is tried.
  if (!m_module) {
    m_error = L"cannot load monicore.dll";
    return;
  }
  auto bind = [&](auto& slot, const char* name) {
    // The slot is a reference, so its reference is stripped to get the pointer type to cast to.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(m_module.Get(), name));
    if (slot == nullptr && m_error.empty()) m_error = L"monicore.dll lacks an export";
  };
  bind(PrGetPrinterStatus2, "PrGetPrinterStatus2");
  bind(PrReleasePrinterStatus, "PrReleasePrinterStatus");
  bind(PrSetRegDefaultValue, "PrSetRegDefaultValue");
  bind(PrMonitoringStart, "PrMonitoringStart");
  bind(PrGetChannel, "PrGetChannel");
  bind(PrCheckModelID, "PrCheckModelID");
  bind(PrGetTimerValue, "PrGetTimerValue");
  bind(PrGetStatus, "PrGetStatus");
  bind(PrMonitoringEnd, "PrMonitoringEnd");
  bind(PrStartView, "PrStartView");
  bind(PrDisplaySpoolJob, "PrDisplaySpoolJob");
  bind(PrGetGoVelmoUrl, "PrGetGoVelmoUrl");
  bind(PrPackagePopUp, "PrPackagePopUp");
  bind(PrStartPreference, "PrStartPreference");
  bind(PrDocumentProperties, "PrDocumentProperties");
  bind(PrIconInstall, "PrIconInstall");
  bind(PrEntryIconDlg, "PrEntryIconDlg");
  bind(PrCheckGenuineCartridgeA, "PrCheckGenuineCartridgeA");
  bind(PrCheckGenuineCartridgeW, "PrCheckGenuineCartridgeW");
}

CMonicoreApi::~CMonicoreApi() = default;
