/*
 * Wraps spooler calls for the kit: installing and removing a printer driver, and adding and
 * deleting a printer. DeleteDriver reads the level-3 entries of every installed driver, splits
 * their files into those of the named driver and those of the others, removes the driver, and then
 * deletes its files that no other driver lists. AddPrinter deletes any printer of the same name
 * first, so it replaces that printer; deleting a printer or driver that is not there counts as
 * success.
 */
#include "kitspool.h"

#include <winspool.h>

#include <algorithm>
#include <cwctype>

namespace kitspool {
namespace {

// Closes the printer on every return path of DeletePrinter.
struct PrinterHandle {
  HANDLE h = nullptr;
  ~PrinterHandle() {
    if (h) ClosePrinter(h);
  }
};

// The comparison is case-insensitive, character by character, with no path normalisation, so two
// different spellings of the same file count as different.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(x) == std::towlower(y);
         });
}

// Every file of one installed driver (main, data, config, help, dependents).
std::vector<std::wstring> FilesOf(const DRIVER_INFO_3W& info) {
  std::vector<std::wstring> files;
  for (const wchar_t* p : {info.pDriverPath, info.pDataFile, info.pConfigFile, info.pHelpFile}) {
    if (p && *p) files.emplace_back(p);
  }
  // The dependent files form a list of strings ended by an empty string, walked one entry at a
  // time.
  for (const wchar_t* p = info.pDependentFiles; p && *p; p += wcslen(p) + 1) files.emplace_back(p);
  return files;
}

// Level-3 entries of every installed driver of the environment.
bool EnumDrivers(const std::wstring& environment, std::vector<BYTE>& buffer, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  // A first call with no buffer that succeeds means nothing needs room, so the count stays 0; any
  // error other than a short buffer fails.
  if (EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment.c_str()), 3, nullptr, 0,
                          &needed, &count)) {
    return true;  // nothing installed
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer.assign(needed, 0);
  return EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment.c_str()), 3, buffer.data(),
                             needed, &needed, &count) != FALSE;
}

}  // namespace

std::wstring InstalledDriverDirectory(const std::wstring& environment) {
  wchar_t dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(environment.c_str()), 1,
                                  reinterpret_cast<BYTE*>(dir), sizeof dir, &needed)) {
    return {};
  }
  // Drivers are installed under the "3" subdirectory of the environment's driver directory; an
  // empty result means the directory could not be read.
  return std::wstring(dir) + L"\\3";
}

DWORD InstallDriver(const DriverFiles& files) {
  if (files.name.empty() || files.driverPath.empty() || files.dataFile.empty() ||
      files.configFile.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  // Dependent files travel as one double-zero-terminated list.
  std::wstring dependents;
  for (const std::wstring& f : files.dependentFiles) {
    dependents += f;
    dependents.push_back(L'\0');
  }
  dependents.push_back(L'\0');

  DRIVER_INFO_3W info = {};
  info.cVersion = 3;
  info.pName = const_cast<wchar_t*>(files.name.c_str());
  info.pEnvironment = const_cast<wchar_t*>(files.environment.c_str());
  info.pDriverPath = const_cast<wchar_t*>(files.driverPath.c_str());
  info.pDataFile = const_cast<wchar_t*>(files.dataFile.c_str());
  info.pConfigFile = const_cast<wchar_t*>(files.configFile.c_str());
  info.pHelpFile = files.helpFile.empty() ? nullptr : const_cast<wchar_t*>(files.helpFile.c_str());
  info.pDependentFiles = const_cast<wchar_t*>(dependents.c_str());
  // The sources are full paths outside the driver directory: without
  // APD_COPY_FROM_DIRECTORY the spooler looks for them in its own directory.
  // Adding an installed driver again replaces it and its files.
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info),
                           APD_COPY_ALL_FILES | APD_COPY_FROM_DIRECTORY)) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

DWORD DeleteDriver(const std::wstring& name, const std::wstring& environment) {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  // The buffer holds the entries' strings too, so the pointers taken from it stay valid only while
  // it lives.
  if (!EnumDrivers(environment, buffer, count)) return GetLastError();
  const auto* entries = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  std::vector<std::wstring> ours;
  std::vector<std::wstring> others;
  bool found = false;
  for (DWORD i = 0; i < count; ++i) {
    std::vector<std::wstring> files = FilesOf(entries[i]);
    if (entries[i].pName && name == entries[i].pName) {
      found = true;
      ours.insert(ours.end(), files.begin(), files.end());
    } else {
      others.insert(others.end(), files.begin(), files.end());
    }
  }
  // A driver that is not installed counts as already deleted.
  if (!found) return ERROR_SUCCESS;
  // DeletePrinterDriverEx with DPD_DELETE_UNUSED_FILES is refused by some
  // spoolers (Wine answers ERROR_INVALID_PARAMETER), so the files are removed
  // here once the spooler has let go of the driver.
  if (!DeletePrinterDriverW(nullptr, const_cast<wchar_t*>(environment.c_str()),
                            const_cast<wchar_t*>(name.c_str()))) {
    return GetLastError();
  }
  // A file is kept when any other driver lists the same path; a failed file deletion is not
  // reported.
  for (const std::wstring& f : ours) {
    bool shared = std::any_of(others.begin(), others.end(),
                              [&](const std::wstring& o) { return SamePath(o, f); });
    if (!shared) DeleteFileW(f.c_str());
  }
  return ERROR_SUCCESS;
}

DWORD AddPrinter(const std::wstring& printerName, const std::wstring& driverName,
                 const std::wstring& portName) {
  if (printerName.empty() || driverName.empty() || portName.empty()) return ERROR_INVALID_PARAMETER;
  // Any printer already under this name is removed first, and an error from that step stops the
  // add.
  DWORD removed = DeletePrinter(printerName);
  if (removed != ERROR_SUCCESS) return removed;
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<wchar_t*>(printerName.c_str());
  info.pDriverName = const_cast<wchar_t*>(driverName.c_str());
  info.pPortName = const_cast<wchar_t*>(portName.c_str());
  info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
  info.pDatatype = const_cast<wchar_t*>(L"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

DWORD DeletePrinter(const std::wstring& printerName) {
  PrinterHandle printer;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), &printer.h, &defaults)) {
    DWORD error = GetLastError();
    // A name the spooler does not know means the printer is already gone, so it counts as success.
    return error == ERROR_INVALID_PRINTER_NAME ? ERROR_SUCCESS : error;
  }
  if (!::DeletePrinter(printer.h)) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace kitspool
