// monicore.dll loaded from the build folder, exports bound by name, as a
// driver would use it.
#pragma once
#include <windows.h>

#include <string>

struct MonicoreExports {
  HMODULE module = nullptr;
  LONG(WINAPI* PrGetPrinterStatus)(LPCSTR, HGLOBAL*) = nullptr;
  LONG(WINAPI* PrGetPrinterStatus2)(LPCWSTR, HGLOBAL*, BYTE*) = nullptr;
  void(WINAPI* PrReleasePrinterStatus)(HGLOBAL) = nullptr;
  LONG(WINAPI* PrCheckGenuineCartridgeA)(LPCSTR, void*, void*, DWORD*) = nullptr;
  LONG(WINAPI* PrCheckGenuineCartridgeW)(LPCWSTR, void*, void*, DWORD*) = nullptr;

  bool Load();
  void Unload();
};

// One query through PrGetPrinterStatus2; the reply is copied and the buffer released.
struct QueryResult {
  LONG result = 0;
  std::string reply;      // the reply bytes (result bytes when result > 0)
  bool zeroAfter = false; // the byte after the reply is 0
  bool bufferGiven = false;
};
QueryResult Query(const MonicoreExports& api, const wchar_t* printer, BYTE* cartridge = nullptr);

// True when the named library is loaded in this process.
bool IsModuleLoaded(const wchar_t* name);
