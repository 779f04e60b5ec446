/*
 * Finds a printer driver's files and a printer's driver and port through the spooler. Each query
 * either opens a printer for use or enumerates drivers, and fills a byte buffer with
 * FillSpoolerBuffer. It then reads the DRIVER_INFO_3W or PRINTER_INFO_2W at the buffer's start.
 * DriverFilesFromInfo turns the driver path and data file into directories and full paths, and
 * reads the install data file's name from the data file with ReadIniText. Any name or path longer
 * than kMaxText - 1 characters makes the answer fail rather than being shortened.
 */
#include "drvfiles.h"

#include <winspool.h>

#include <vector>

#include "diaglog.h"
#include "scopedwin.h"

namespace {

// "C:\d\main.dll" gives "C:\d"; a path with no backslash gives an empty string.
std::wstring DirectoryOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool OpenForUse(const std::wstring& printerName, CScopedPrinter& printer) {
  if (printerName.empty() || !FitsFixedText(printerName)) return false;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  // OpenPrinterW takes a non-const name, hence the cast; the handle is also checked after a
  // reported success.
  return OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.Receive(), &defaults) &&
         printer.IsValid();
}

// Opens the printer for use and fills the buffer from one Get call on it; the
// caller's trace names the step that failed.
template <class Query>
bool QueryPrinter(const std::wstring& printerName, const wchar_t* callName, CTraceScope& trace,
                  std::vector<BYTE>& buffer, Query query) {
  CScopedPrinter printer;
  if (!OpenForUse(printerName, printer)) {
    trace.Write(L"Error : OpenPrinter %ls\n", printerName.c_str());
    return false;
  }
  const bool ok = FillSpoolerBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
    return query(printer.Get(), data, size, needed);
  });
  // A call that succeeds with nothing to return leaves an empty buffer, which is a failure here
  // because a structure is expected.
  if (!ok || buffer.empty()) {
    trace.Write(L"Error : %ls %ls\n", callName, printerName.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  // Ordinal comparison with the ignore-case flag TRUE, so no locale rules apply.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool CopyToFixedText(const std::wstring& text, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  // A 259-character text fits a capacity of 260; a 260-character one fails and leaves out empty.
  if (text.size() >= capacity) {
    out[0] = L'\0';
    return false;
  }
  text.copy(out, text.size());
  out[text.size()] = L'\0';
  return true;
}

installscript::SystemFacts CurrentSystemFacts() {
  CTraceScope trace(L"CurrentSystemFacts");
  installscript::SystemFacts facts;
  facts.build64 = sizeof(void*) == 8;
  // RtlGetVersion reports the real version; GetVersionEx is capped by the
  // program's manifest.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
  // Falls back to GetVersionExW only when ntdll lacks RtlGetVersion or the call fails.
  if (!rtlGetVersion || rtlGetVersion(&version) != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&version);
#pragma GCC diagnostic pop
  }
  facts.ntFamily = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  facts.major = version.dwMajorVersion;
  facts.minor = version.dwMinorVersion;
  // Outside the NT family, only the low word of the build number is kept.
  facts.build = facts.ntFamily ? version.dwBuildNumber : (version.dwBuildNumber & 0xFFFF);
  wchar_t dir[kMaxText] = {};
  UINT n = GetSystemDirectoryW(dir, static_cast<UINT>(kMaxText));
  // GetSystemDirectoryW returns the needed size when the buffer is too small, so only n < kMaxText
  // means the text was copied.
  if (n > 0 && n < kMaxText) facts.systemDir.assign(dir, n);
  return facts;
}

std::wstring ReadIniText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                         size_t maxChars) {
  CTraceScope trace(L"ReadIniText");
  if (file.empty()) return {};
  // One character more than allowed tells a value that is too long.
  std::vector<wchar_t> buffer(maxChars + 2, L'\0');
  DWORD n = GetPrivateProfileStringW(section, key, L"", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.c_str());
  // A missing key also comes back empty, because the default is an empty string.
  if (n > maxChars) return {};
  return std::wstring(buffer.data(), n);
}

bool DriverFilesFromInfo(const wchar_t* driverPath, const wchar_t* dataFile,
                         const std::wstring& driverName, bool ntFamily, CDriverFiles& files) {
  CTraceScope trace(L"DriverFilesFromInfo");
  // Reset first, so a failure never leaves fields from an earlier call.
  files = CDriverFiles();
  if (!dataFile || !*dataFile) return false;
  if (driverPath) files.driverDir = DirectoryOf(driverPath);

  files.dataFile = dataFile;
  // A bare data file name is placed in the driver directory: "X.INI" with driver path "C:\d\a.dll"
  // becomes "C:\d\X.INI".
  if (files.dataFile.find(L'\\') == std::wstring::npos) {
    files.dataFile = files.driverDir + L"\\" + files.dataFile;
  }
  if (!FitsFixedText(files.driverDir) || !FitsFixedText(files.dataFile)) return false;

  std::wstring name;
  if (ntFamily) {
    name = ReadIniText(files.dataFile, kDriverInfoSection, L"SADatI", 63);
  } else if (!driverName.empty()) {
    name = ReadIniText(files.dataFile, driverName.c_str(), L"52");
    // Only the text before the first comma names the file: "inst.dat,1" gives "inst.dat".
    name = name.substr(0, name.find(L','));
  }
  if (!name.empty()) {
    std::wstring path = files.driverDir.empty() ? name : files.driverDir + L"\\" + name;
    // An install path that would not fit is left empty while the call still succeeds.
    if (FitsFixedText(path)) files.installDataFile = std::move(path);
  }
  return true;
}

bool GetDriverFilesByPrinter(const std::wstring& printerName, CDriverFiles& files) {
  CTraceScope trace(L"GetDriverFilesByPrinter");
  files = CDriverFiles();
  std::vector<BYTE> buffer;
  if (!QueryPrinter(printerName, L"GetPrinterDriver", trace, buffer,
                    [](HANDLE printer, BYTE* data, DWORD size, DWORD* needed) {
                      // Level 3 on the current environment (null), through the printer handle.
                      return GetPrinterDriverW(printer, nullptr, 3, data, size, needed);
                    })) {
    return false;
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (!DriverFilesFromInfo(info->pDriverPath, info->pDataFile, info->pName ? info->pName : L"",
                           CurrentSystemFacts().ntFamily, files)) {
    return false;
  }
  // The help file is optional; a missing or overlong one leaves helpFile empty without failing.
  if (info->pHelpFile != nullptr && FitsFixedText(info->pHelpFile)) files.helpFile = info->pHelpFile;
  return true;
}

bool GetDriverFilesByDriver(const std::wstring& driverName, CDriverFiles& files) {
  CTraceScope trace(L"GetDriverFilesByDriver");
  files = CDriverFiles();
  if (driverName.empty() || !FitsFixedText(driverName)) return false;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  bool ok = FillSpoolerBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
    // count is set by the filling call, so it describes the buffer that call returned.
    return EnumPrinterDriversW(nullptr, nullptr, 3, data, size, needed, &count);
  });
  if (!ok || buffer.empty()) {
    trace.Write(L"Error : EnumPrinterDrivers\n");
    return false;
  }
  const auto* entries = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Exact, case-sensitive match; the first driver with that name is used.
    if (entries[i].pName && driverName == entries[i].pName) {
      return DriverFilesFromInfo(entries[i].pDriverPath, entries[i].pDataFile, driverName,
                                 CurrentSystemFacts().ntFamily, files);
    }
  }
  trace.Write(L"Error : no driver %ls\n", driverName.c_str());
  return false;
}

bool GetPrinterDriverAndPort(const std::wstring& printerName, std::wstring& driverName,
                             std::wstring& portName) {
  CTraceScope trace(L"GetPrinterDriverAndPort");
  driverName.clear();
  portName.clear();
  std::vector<BYTE> buffer;
  if (!QueryPrinter(printerName, L"GetPrinter", trace, buffer,
                    [](HANDLE printer, BYTE* data, DWORD size, DWORD* needed) {
                      return GetPrinterW(printer, 2, data, size, needed);
                    })) {
    return false;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  std::wstring driver = info->pDriverName ? info->pDriverName : L"";
  std::wstring port = info->pPortName ? info->pPortName : L"";
  // An empty port is accepted, but an empty driver name fails. Outputs are set only after every
  // check has passed.
  if (driver.empty() || !FitsFixedText(driver) || !FitsFixedText(port)) return false;
  driverName = std::move(driver);
  portName = std::move(port);
  return true;
}

std::wstring GetPrinterDriverName(const std::wstring& printerName) {
  CTraceScope trace(L"GetPrinterDriverName");
  std::wstring driver;
  std::wstring port;
  return GetPrinterDriverAndPort(printerName, driver, port) ? driver : std::wstring();
}

bool IsExistingFile(const std::wstring& path) {
  // An empty path is refused before the system is asked.
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingDirectory(const std::wstring& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
