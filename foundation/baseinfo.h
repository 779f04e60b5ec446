// The process-wide printer information record: the printer this process
// serves, and every file and key derived from its names. Exports fill it at
// their start with SetPrinterInformation; the rest of the library reads it.
#pragma once
#include <windows.h>

#include "drvfiles.h"  // kMaxText

struct CMonitorBuffer;  // the driver's monitoring record, owned by the monitoring exports

class CBaseInfo {
 public:
  // -1 invalid, 0 partly known (no resource library), 1 complete.
  enum State { kInvalid = -1, kPartial = 0, kComplete = 1 };

  // Fills the record for a printer; returns the state. Any of the four names
  // null or empty gives -1 and leaves the previous paths in place.
  int SetPrinterInformation(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                            const wchar_t* modelId, const wchar_t* modelDataFile, const wchar_t* resourceLibrary,
                            const wchar_t* bitmapLibrary, BOOL* createdEntry);

  // What the record owns, released when the module unloads: the map file
  // handle and the record's binding of the driver access module.
  void ReleaseOwnedHandles();

  wchar_t m_szPrinterName[kMaxText] = {};
  wchar_t m_szDriverName[kMaxText] = {};
  wchar_t m_szPortName[kMaxText] = {};
  wchar_t m_szModelID[kMaxText] = {};
  wchar_t m_szModelDataFile[kMaxText] = {};
  wchar_t m_szResourceDll[kMaxText] = {};
  wchar_t m_szBitmapDll[kMaxText] = {};
  wchar_t m_szMonitorKey[kMaxText] = {};
  wchar_t m_szInstallDir[kMaxText] = {};     // ends in a backslash; empty when not found
  wchar_t m_szDriverRegKey[kMaxText] = {};   // "Software\VELMO\Tesk\Driver\" + driver name
  wchar_t m_szUtilityPath[kMaxText] = {};
  HANDLE m_hMapFile = nullptr;               // single-instance map file; closed with the record
  int m_nState = kInvalid;
  CMonitorBuffer* m_pMonitorBuffer = nullptr;
  HINSTANCE m_hModuleInstance = nullptr;     // monicore itself
  HINSTANCE m_hResourceInstance = nullptr;   // the driver's resource library, else monicore
  HINSTANCE m_hBitmapInstance = nullptr;     // the driver's bitmap library, null until loaded
  bool m_bDrvAuxBound = false;               // the record holds one binding of the driver access module
};

// The one record of the process.
CBaseInfo& BaseInfo();

// Model settings read from the model section when the status window starts.
struct CModelSettings {
  DWORD m_dwInkColorNum = 4;      // INKCOLORNUM
  DWORD m_dwSetupUtility = 0;     // SetupUtility
  DWORD m_dwCommErrDisableTime = 0;  // CommErrDisableTime
  DWORD m_bIsNT = 0;              // set when the module loads
};
CModelSettings& ModelSettings();
