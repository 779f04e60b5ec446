// Exports for settings and the tray icon: the monitoring preferences
// (PrStartPreference), the printing preferences stored as the printer's
// defaults (PrDocumentProperties), the tray agents of a newly installed
// driver (PrIconInstall) and the question whether a printer gets its tray
// icon (PrEntryIconDlg). Called by the front-end and the driver's companion
// programs; each writes its entry and exit to the trace log.
#include <string>

#include "core/exports/docproperties.h"
#include "core/exports/entryicondlg.h"
#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "core/preferences/statusmonitorsetting.h"
#include "core/trayreg/trayreg.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/objectname.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

constexpr wchar_t kDocumentPropertiesMutexPrefix[] = L"Tesk CallDocumentProperties /DP_";
constexpr wchar_t kIconInstallMutexName[] = L"Tesk StartCallingIcon /I";
// How long a PrIconInstall waits for another one to finish before it goes
// on regardless (a holder that hangs must not hang every later caller).
constexpr DWORD kIconInstallWaitMs = 120000;

const wchar_t* Text(LPCWSTR text) { return text != nullptr ? text : L""; }

// A named mutex held for the life of the object (released and closed).
class CHeldMutex {
 public:
  CHeldMutex() = default;
  ~CHeldMutex() { Release(); }
  CHeldMutex(const CHeldMutex&) = delete;
  CHeldMutex& operator=(const CHeldMutex&) = delete;
  void Take(HANDLE mutex) {
    Release();
    m_mutex.Reset(mutex);
  }
  void Release() {
    if (m_mutex) ReleaseMutex(m_mutex.Get());
    m_mutex.Reset();
  }

 private:
  CScopedHandle m_mutex;
};

}  // namespace

int WINAPI PrStartPreference(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName, LPCWSTR pszModelID,
                             LPCWSTR pszDatFileName, LPCWSTR pszResourceName) {
  return GuardedExport(L"PrStartPreference()", 1, [&]() -> int {
    CTraceScope trace(L"PrStartPreference()");
    trace.Write(L"Printer : %ls, Driver : %ls, Port : %ls, Model : %ls, DatFile : %ls, Resource : %ls\n",
                Text(pszPrinterName), Text(pszDriverName), Text(pszPortName), Text(pszModelID), Text(pszDatFileName),
                Text(pszResourceName));
    const int state = BaseInfo().SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID,
                                                        nullptr, nullptr, nullptr, nullptr);
    if (Text(pszPrinterName)[0] != L'\0' && IsStatusMonitoringSet(pszPrinterName)) {
      trace.Write(L"func = PrStartPreference, Stm is Invalid.\n");
      return 1;
    }
    if (state < 0) return 1;
    const int result =
        StatusMonitorSetting(pszPrinterName, pszDriverName, pszPortName, pszModelID, pszDatFileName, pszResourceName);
    trace.Write(L"PrStartPreference() Exit : %d\n", result);
    return result;
  });
}

int WINAPI PrDocumentProperties(LPCWSTR pszPrinterName) {
  return GuardedExport(L"PrDocumentProperties()", 1, [&]() -> int {
    CTraceScope trace(L"PrDocumentProperties()");
    const std::wstring printer = Text(pszPrinterName);
    trace.Write(L"Printer : %ls\n", printer.c_str());
    CDrvAuxBinding binding(CDrvAuxBinding::kByPrinter, printer);

    CHeldMutex guard;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, KernelObjectName(kDocumentPropertiesMutexPrefix, printer).c_str());
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      trace.Write(L"another printing preferences dialog is open\n");
      return 0;
    }
    // Without a guard (a name the system refuses) the dialog still opens.
    if (mutex == nullptr) trace.Write(L"CreateMutex : %lu\n", error);
    guard.Take(mutex);

    if (printer.empty() || IsMyTargetPrinter(printer.c_str(), 1) != 1) {
      trace.Write(L"not the driver's companion program\n");
      return 1;
    }
    const installscript::SystemFacts facts = CurrentSystemFacts();
    if (!facts.ntFamily) {
      trace.Write(L"DocumentProperties : %d\n", ShowPrinterPreferences(printer));
    } else if (facts.major >= 5) {
      trace.Write(L"stored at level %d\n", EditPrinterDefaults(printer));
    }
    trace.Write(L"PrDocumentProperties() Exit\n");
    return 1;
  });
}

int WINAPI PrIconInstall(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszModelID) {
  return GuardedExport(L"PrIconInstall()", 1, [&]() -> int {
    CTraceScope trace(L"PrIconInstall()");
    trace.Write(L"Printer : %ls, Driver : %ls, Model : %ls\n", Text(pszPrinterName), Text(pszDriverName),
                Text(pszModelID));
    CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, Text(pszDriverName));

    // One installation at a time: the mutex is waited for, not polled, so
    // two callers cannot both find it free.
    CHeldMutex guard;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kIconInstallMutexName);
    if (mutex != nullptr) {
      DWORD wait = WaitForSingleObject(mutex, 0);
      if (wait == WAIT_TIMEOUT) {
        trace.Write(L"waits for another installation\n");
        wait = WaitForSingleObject(mutex, kIconInstallWaitMs);
      }
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        guard.Take(mutex);
      } else {
        trace.Write(L"the other installation did not finish; going on\n");
        CloseHandle(mutex);
      }
    }
    const int done = StartCallingIcon(pszPrinterName, pszDriverName, pszModelID);
    trace.Write(L"PrIconInstall() Exit : %d\n", done);
    return 1;
  });
}

int WINAPI PrEntryIconDlg(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName, LPCWSTR pszModelID) {
  return GuardedExport(L"PrEntryIconDlg()", -1, [&]() -> int {
    CTraceScope trace(L"PrEntryIconDlg()");
    trace.Write(L"Printer : %ls, Driver : %ls, Port : %ls, Model : %ls\n", Text(pszPrinterName), Text(pszDriverName),
                Text(pszPortName), Text(pszModelID));
    CBaseInfo& info = BaseInfo();
    if (info.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID, nullptr, nullptr, nullptr,
                                   nullptr) < 0)
      return -1;
    CScopedModule resources(info.m_szResourceDll[0] != L'\0' ? LoadModuleSafely(info.m_szResourceDll) : nullptr);
    if (!resources) {
      trace.Write(L"Error : resource library %ls\n", info.m_szResourceDll);
      return -1;
    }
    // Without a bitmap library the pictures come from the resource library.
    CScopedModule bitmaps(info.m_szBitmapDll[0] != L'\0' ? LoadModuleSafely(info.m_szBitmapDll) : nullptr);
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, info.m_szMonitorKey, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
      trace.Write(L"Error : monitoring key %ls\n", info.m_szMonitorKey);
      return -1;
    }
    HANDLE mutex = nullptr;
    if (CEntryIconDlg::CreateMutex(pszPrinterName, &mutex) != 1) {
      trace.Write(L"Error CreateMutex(muiti execute error)\n");
      return -1;
    }
    CScopedHandle guard(mutex);

    INT_PTR answer = -1;
    {
      CEntryIconDlg dialog(resources.Get(), bitmaps.Get());
      answer = dialog.DoModal();
    }
    trace.Write(L"DoModal : %d\n", static_cast<int>(answer));
    if (answer == IDOK) {
      RegStartupEntry(1, pszPrinterName, pszDriverName, pszPortName, pszModelID);
      StartTrayIconExe(1, pszPrinterName, pszDriverName, pszPortName, pszModelID);
    } else {
      key.WriteDword(L"TrayIconEnable", 0);  // not offered again
    }
    return 0;
  });
}
