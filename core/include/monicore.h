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
