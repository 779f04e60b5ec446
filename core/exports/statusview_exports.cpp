// Exports that open windows for a printer: the status window (PrStartView,
// which runs it on the caller's thread until it closes) and the Windows
// print queue window (PrDisplaySpoolJob).
#include <string>

#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/printqueue.h"
#include "core/trayreg/trayreg.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/monitorkey.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"

namespace {

// A null text becomes "", so the trace formatting and wstring construction never see a null
// pointer.
const wchar_t* Text(LPCWSTR text) { return text != nullptr ? text : L""; }

// The driver's libraries for the window, given back when the call returns:
// the record's instances go back to what they were.
class CWindowLibraries {
 public:
  // Saves the record's resource and bitmap instances now and restores them in the destructor body.
  // That body runs before the CScopedModule members are destroyed, so the record never points at
  // an unloaded library.
  CWindowLibraries()
      : m_previousResources(BaseInfo().m_hResourceInstance), m_previousBitmaps(BaseInfo().m_hBitmapInstance) {}
  ~CWindowLibraries() {
    BaseInfo().m_hResourceInstance = m_previousResources;
    BaseInfo().m_hBitmapInstance = m_previousBitmaps;
  }
  CWindowLibraries(const CWindowLibraries&) = delete;
  CWindowLibraries& operator=(const CWindowLibraries&) = delete;

  // A failed load leaves the record's resource instance as it was and answers false.
  bool LoadResources(const std::wstring& path) {
    m_resources.Reset(LoadModuleSafely(path));
    if (!m_resources) return false;
    BaseInfo().m_hResourceInstance = m_resources.Get();
    return true;
  }
  // A bitmap library that does not load leaves the previous one in place.
  void LoadBitmaps(const std::wstring& path) {
    m_bitmaps.Reset(LoadModuleSafely(path));
    if (m_bitmaps) BaseInfo().m_hBitmapInstance = m_bitmaps.Get();
  }
  HINSTANCE Resources() const { return m_resources.Get(); }

 private:
  HINSTANCE m_previousResources;
  HINSTANCE m_previousBitmaps;
  CScopedModule m_resources;
  CScopedModule m_bitmaps;
};

// When a key is missing from the model's section of the data file, the defaults are 4 ink colours
// and 0 for the other two values.
void ReadModelSettings(const wchar_t* modelId, const wchar_t* dataFile) {
  CModelSettings& settings = ModelSettings();
  settings.m_dwInkColorNum = GetPrivateProfileIntW(modelId, L"INKCOLORNUM", 4, dataFile);
  settings.m_dwSetupUtility = GetPrivateProfileIntW(modelId, L"SetupUtility", 0, dataFile);
  settings.m_dwCommErrDisableTime = GetPrivateProfileIntW(modelId, L"CommErrDisableTime", 0, dataFile);
}

// The window PrStartView runs, known to the rest of the library while it
// is open; forgotten however the call ends.
class CLiveDetail {
 public:
  // Declared after the CDetail it names, so it is destroyed first. The live pointer is therefore
  // cleared before the window object goes away, even when DoModal throws.
  explicit CLiveDetail(CDetail& detail) { SetLiveDetail(&detail); }
  ~CLiveDetail() { SetLiveDetail(nullptr); }
  CLiveDetail(const CLiveDetail&) = delete;
  CLiveDetail& operator=(const CLiveDetail&) = delete;
};

}  // namespace

int WINAPI PrStartView(int nViewType, LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                       LPCWSTR pszModelID, LPCWSTR pszDatFileName, LPCWSTR pszResourceName, const BYTE* pData,
                       DWORD dwDataLength) {
  return GuardedExport(L"PrStartView()", 1, [&]() -> int {
    CTraceScope trace(L"PrStartView()");
    trace.Write(L"ViewType : %d, Printer : %ls, Driver : %ls, Port : %ls, Model : %ls, DatFile : %ls, Resource : %ls, "
                L"Data : %lu\n",
                nViewType, Text(pszPrinterName), Text(pszDriverName), Text(pszPortName), Text(pszModelID),
                Text(pszDatFileName), Text(pszResourceName), dwDataLength);
    const std::wstring printer = Text(pszPrinterName);
    // A printer with status monitoring switched off returns 1 before the printer information
    // record is touched.
    if (!printer.empty() && IsStatusMonitoringSet(printer.c_str())) {
      trace.Write(L"func = PrStartView, Stm is Invalid.\n");
      return 1;
    }
    CBaseInfo& info = BaseInfo();
    // The record must be filled first, because the bitmap library path and the model data file
    // below are read from it.
    if (info.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID, pszDatFileName,
                                   pszResourceName, nullptr, nullptr) < 0) {
      return 1;
    }
    CWindowLibraries libraries;
    // Loads from the resource name the caller passed, not from the record. An empty or unloadable
    // name returns 1.
    if (!libraries.LoadResources(Text(pszResourceName))) return 1;
    if (info.m_szBitmapDll[0] != L'\0') libraries.LoadBitmaps(info.m_szBitmapDll);

    KickEntryIconDialog(pszPrinterName, pszDriverName, pszPortName, pszModelID);
    // Copied, so the path given to ReadModelSettings and DoModal stays fixed while the window
    // runs.
    const std::wstring dataFile = info.m_szModelDataFile;
    ReadModelSettings(Text(pszModelID), dataFile.c_str());

    {
      CDetail detail;
      CLiveDetail live(detail);
      // The data length is forced to 0 whenever pData is null.
      const INT_PTR code = detail.DoModal(pszPrinterName, pszPortName, pszModelID, dataFile.c_str(), nViewType, pData,
                                          pData != nullptr ? dwDataLength : 0, libraries.Resources());
      trace.Write(L"DoModal : %d\n", static_cast<int>(code));
    }
    trace.Write(L"PrStartView() Exit\n");
    // Returns 0 whatever DoModal answered.
    return 0;
  });
}

int WINAPI PrDisplaySpoolJob(LPCWSTR pszPrinterName, HWND hOwner) {
  return GuardedExport(L"PrDisplaySpoolJob()", -1, [&]() -> int {
    CTraceScope trace(L"PrDisplaySpoolJob()");
    const std::wstring printer = Text(pszPrinterName);
    CDrvAuxBinding binding(CDrvAuxBinding::kByPrinter, printer);
    // An empty name returns -1 without asking the system to open anything.
    if (printer.empty()) return -1;
    return OpenPrintQueueWindow(hOwner, printer) ? 0 : -1;
  });
}
