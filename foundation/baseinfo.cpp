#include "baseinfo.h"

#include <cwchar>
#include <string>

#include "datreader.h"
#include "diaglog.h"
#include "drvaux.h"
#include "drvfiles.h"
#include "modelfiles.h"
#include "monitorkey.h"

namespace {

// Constant-initialised, so both exist before any code of the module runs
// (DllMain included) and need no construction under the loader lock.
CBaseInfo g_baseInfo;
CModelSettings g_modelSettings;

bool IsUsableName(const wchar_t* text) {
  return text != nullptr && text[0] != L'\0' && wcslen(text) < kMaxText;
}

// Everything derived from the names, worked out before any of it is stored:
// creating a monitoring key runs the driver's PrSetRegDefaultValue, which may
// be this very module filling this very record for the same printer.
struct CDerived {
  std::wstring modelDataFile;
  std::wstring resourceDll;
  std::wstring bitmapDll;
  std::wstring monitorKey;
  std::wstring installDir;
  std::wstring driverRegKey;
  std::wstring utilityPath;
};

void Store(wchar_t (&field)[kMaxText], const std::wstring& text) {
  // Every text was checked against kMaxText before it got here.
  CopyToFixedText(FitsFixedText(text) ? text : std::wstring(), field, kMaxText);
}

}  // namespace

CBaseInfo& BaseInfo() { return g_baseInfo; }
CModelSettings& ModelSettings() { return g_modelSettings; }

int CBaseInfo::SetPrinterInformation(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                                     const wchar_t* modelId, const wchar_t* modelDataFile,
                                     const wchar_t* resourceLibrary, const wchar_t* /*bitmapLibrary*/,
                                     BOOL* createdEntry) {
  CTraceScope trace(L"CBaseInfo::SetPrinterInformation");
  if (createdEntry != nullptr) *createdEntry = FALSE;
  m_nState = kInvalid;
  if (!IsUsableName(printerName) || !IsUsableName(driverName) || !IsUsableName(portName) ||
      !IsUsableName(modelId)) {
    trace.Write(L"Error : a name is missing, empty or too long\n");
    return kInvalid;
  }
  const std::wstring printer = printerName, driver = driverName, port = portName, model = modelId;
  trace.Write(L"Printer : %ls, Driver : %ls, Port : %ls, Model : %ls\n", printerName, driverName, portName, modelId);
  Store(m_szPrinterName, printer);
  Store(m_szDriverName, driver);
  Store(m_szPortName, port);
  Store(m_szModelID, model);

  // One binding for the record's lifetime, released when the module unloads.
  if (DrvAuxApplies() && !m_bDrvAuxBound) {
    if (!DrvAuxBindByDriver(driver)) {
      trace.Write(L"Error : driver access module of %ls not bound\n", driverName);
      return kInvalid;
    }
    m_bDrvAuxBound = true;
  }

  int state = kPartial;
  CDerived d;
  d.modelDataFile = IsUsableName(modelDataFile) ? std::wstring(modelDataFile) : GetModelDataFile(driver, model, printer);
  if (!FitsFixedText(d.modelDataFile)) d.modelDataFile.clear();
  bool created = false;
  d.driverRegKey = kDriverSettingsKey + driver;
  d.installDir = GetInstallDirectory(driver, printer);
  if (!d.modelDataFile.empty()) {
    if (IsUsableName(resourceLibrary)) {
      d.resourceDll = resourceLibrary;
    } else if (!d.installDir.empty()) {
      std::wstring name = ChooseResourceLibrary(d.modelDataFile, GetUserDefaultLangID());
      if (!name.empty()) d.resourceDll = d.installDir + name;
    }
    if (!d.resourceDll.empty() && FitsFixedText(d.resourceDll)) state = kComplete;

    std::wstring bitmap = ReadIniText(d.modelDataFile, modelId, L"BmpDll");
    if (!bitmap.empty() && !d.installDir.empty()) d.bitmapDll = d.installDir + bitmap;

    CPrinterIdentity who{printerName, driverName, portName, modelId, d.modelDataFile.c_str()};
    wchar_t key[kMaxText] = {};
    if (GetPrinterMonitorKey(who, key, kMaxText, &created)) d.monitorKey = key;

    std::wstring utility = ReadIniText(d.modelDataFile, modelId, L"UTILITY");
    if (!utility.empty() && !d.installDir.empty()) {
      d.utilityPath = d.installDir;
      if (d.utilityPath.back() != L'\\') d.utilityPath += L'\\';
      d.utilityPath += utility;
    }
  } else {
    trace.Write(L"Error : no model data file\n");
  }

  // Stored last, so a nested fill of the record for the same printer cannot
  // leave its own values behind.
  Store(m_szPrinterName, printer);
  Store(m_szDriverName, driver);
  Store(m_szPortName, port);
  Store(m_szModelID, model);
  Store(m_szModelDataFile, d.modelDataFile);
  Store(m_szResourceDll, d.resourceDll);
  Store(m_szBitmapDll, d.bitmapDll);
  Store(m_szMonitorKey, d.monitorKey);
  Store(m_szInstallDir, d.installDir);
  Store(m_szDriverRegKey, d.driverRegKey);
  Store(m_szUtilityPath, d.utilityPath);
  m_nState = state;
  if (createdEntry != nullptr) *createdEntry = created ? TRUE : FALSE;
  trace.Write(L"State : %d, Key : %ls%ls\n", state, m_szMonitorKey, created ? L" (created)" : L"");
  return state;
}

void CBaseInfo::ReleaseOwnedHandles() {
  // Called from DllMain on unload: no trace, no waits.
  if (m_hMapFile != nullptr) {
    CloseHandle(m_hMapFile);
    m_hMapFile = nullptr;
  }
  if (m_bDrvAuxBound) {
    DrvAuxRelease();
    m_bDrvAuxBound = false;
  }
}
