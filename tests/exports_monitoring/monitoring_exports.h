// monicore.dll loaded from the test's folder, the monitoring exports bound
// by name, and the sample printers' monitoring keys, shared by the
// monitoring tests.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/test_paths.h"

namespace montest {

struct MonitoringExports {
  HMODULE module = nullptr;
  LONG(WINAPI* PrMonitoringStart)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const void*) = nullptr;
  LONG(WINAPI* PrGetChannel)(DWORD*) = nullptr;
  LONG(WINAPI* PrCheckModelID)() = nullptr;
  LONG(WINAPI* PrGetTimerValue)(DWORD, DWORD*) = nullptr;
  LONG(WINAPI* PrGetStatus)(LONG, DWORD*, DWORD*, DWORD*, LONG*, LONG*) = nullptr;
  LONG(WINAPI* PrMonitoringEnd)() = nullptr;

  bool Load();
  ~MonitoringExports();

  // PrMonitoringStart for a printer of the spooler, with the driver, port
  // and model its driver passes.
  LONG Start(const std::wstring& printer, const void* jobInfoBlock = nullptr, const wchar_t* resourceDll = nullptr,
             const wchar_t* modelDataFile = nullptr);
};

struct Poll {
  LONG result = 0;
  DWORD popup = 0xAA, sound = 0xAA, printing = 0xAA;
  LONG statusNo = 0xAA, simpleStatusNo = 0xAA;
};
Poll GetStatus(const MonitoringExports& api, LONG errorSwitch = 0);

// The printer's monitoring entry (created when missing); empty on failure.
std::wstring EntryOf(const std::wstring& printer);
// 32-bit value of the entry, or `missing`.
DWORD EntryValue(const std::wstring& entry, const wchar_t* name, DWORD missing = 0xDEADBEEF);
void SetEntryValue(const std::wstring& entry, const wchar_t* name, DWORD value);
void DeleteEntryValue(const std::wstring& entry, const wchar_t* name);
// Binary Status value of the entry ("<none>" when missing).
std::string EntryStatus(const std::wstring& entry);
// Notify switch of a class ("%03d") below the entry.
void SetNotify(const std::wstring& entry, int notifyClass, DWORD value);

bool IsModuleLoaded(const wchar_t* name);
// The sample driver's model data file for its model SX-100.
std::wstring SampleModelDataFile();
using stmtest::ProgramFolder;

}  // namespace montest
