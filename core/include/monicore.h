// Public interface of monicore.dll: the functions a printer driver or a
// companion program calls. Every export is stdcall with an undecorated name.
#pragma once
#include <windows.h>

#ifdef MONICORE_BUILD
#define MONICORE_API extern "C" __declspec(dllexport)
#else
#define MONICORE_API extern "C" __declspec(dllimport)
#endif

// One-shot status query. Returns the reply length (> 0) and a status buffer
// that the caller frees with PrReleasePrinterStatus, or a negative code.
MONICORE_API LONG WINAPI PrGetPrinterStatus(LPCSTR pszPrinterName, HGLOBAL* phStatus);
MONICORE_API LONG WINAPI PrGetPrinterStatus2(LPCWSTR pszPrinterName, HGLOBAL* phStatus, BYTE* pbCartridgeResult);
MONICORE_API void WINAPI PrReleasePrinterStatus(HGLOBAL hStatus);

// Writes the defaults of the printer's monitoring key (sound, tray icon and
// notification switches) from the model's section of the model data file,
// which is looked up when pszModelDataFile is null. 0 written; 1 the printer
// cannot be served or has no monitoring key; 4 the notification defaults
// failed.
MONICORE_API LONG WINAPI PrSetRegDefaultValue(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                              LPCWSTR pszModelID, LPCWSTR pszModelDataFile);
// Fills the printer information record for the printer: 0 when it can be
// served, 1 otherwise.
MONICORE_API LONG WINAPI PrReleaseRegistry(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                           LPCWSTR pszModelID);
