// Shared pieces of the settings store tests: the test drivers and printers
// installed into the spooler once per program, and helpers that read and
// shape monitoring keys in the real registry.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tray_driver.h"

namespace sfs {

using stmtest::ProgramFolder;
// Scratch folders of these tests start with "sfs".
inline constexpr wchar_t kScratchPrefix[] = L"sfs";

// "SFS Test Driver": install script with InstallPath and Profile, model data
// file sfs_models.ini (models SFS-1, SFS-NOMOD, SFS-NOEXP, SFS-BAD), access module
// sfs_aux.dll, printer module sfs_prn.dll (records its calls), resource
// library sfs_res.dll. "SFS Test Driver N": no model data file at all.
inline constexpr wchar_t kDriver[] = L"SFS Test Driver";
inline constexpr wchar_t kDriverN[] = L"SFS Test Driver N";
inline constexpr wchar_t kModel[] = L"SFS-1";
inline constexpr wchar_t kPort[] = L"LPT1:";
// Printers on kDriver: index 0 to kPrinterCount - 1.
inline constexpr int kPrinterCount = 8;
std::wstring PrinterName(int index);  // "SFS Printer A", "SFS Printer B", ...
inline constexpr wchar_t kPrinterN[] = L"SFS Printer N";  // on kDriverN

// Installs the drivers and printers on first use (removed when the program
// ends); false when the spooler refused. Also the spooler's driver folder.
bool EnsureDrivers();
std::wstring DriverDir();

// The record the stand-in printer module keeps of its calls.
inline constexpr wchar_t kPrnRecordKey[] = L"Software\\VELMO\\TeskTest\\SfsPrn";
DWORD PrnCalls();
std::wstring PrnArg(const wchar_t* name);  // "Printer", "Driver", "Port", "Model"
DWORD PrnDataFileGiven();
void SetPrnResult(DWORD result);
void ResetPrnRecord();

// Monitoring keys in the real per-user registry.
inline std::vector<std::wstring> EntriesNamed(const wchar_t* targetKey, const std::wstring& name) {
  return stmtest::MonitoringKeysNamed(name, targetKey);
}
inline void DeleteEntriesNamed(const wchar_t* targetKey, const std::wstring& name) {
  stmtest::DeleteMonitoringKeys(name, targetKey);
}
unsigned LowestFreeIndex(const wchar_t* targetKey, unsigned from = 0);
std::wstring EntryPath(const wchar_t* targetKey, unsigned index);
// Creates an entry by hand; a null name leaves Name out.
std::wstring MakeEntry(const wchar_t* targetKey, unsigned index, const wchar_t* name);
bool KeyExists(const std::wstring& path);
void DeleteKey(const std::wstring& path);
DWORD ReadDword(const std::wstring& path, const wchar_t* name, DWORD missing = 0xDEADBEEF);
std::wstring ReadText(const std::wstring& path, const wchar_t* name);

}  // namespace sfs
