// Where a printer driver's own files are, found through the spooler: the
// driver directory, the driver data file and the install data file that the
// data file names; and the driver and port a printer uses.
//
// Every answer is empty / false on failure. Names and paths live in buffers of
// kMaxText characters elsewhere in the system, so a result that would not fit
// one (259 characters plus the terminating zero) is a failure, never cut.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "installscript.h"

inline constexpr size_t kMaxText = 260;

// Whether the text fits a kMaxText buffer with its terminating zero.
inline bool FitsFixedText(const std::wstring& text) { return text.size() < kMaxText; }

// Copies the text with its zero into out[capacity]; false (and out empty,
// when it has room for that) when it does not fit.
bool CopyToFixedText(const std::wstring& text, wchar_t* out, size_t capacity);

// Size-then-fill for the spooler's Get and Enum calls: call(data, size,
// needed) is asked for the size, then to fill. When the answer grew in
// between (another program added a printer or a driver), it is asked again,
// a few times. False when the call fails; true with an empty buffer when
// there is nothing to answer.
template <class Call>
bool FillSpoolerBuffer(std::vector<BYTE>& buffer, Call call) {
  constexpr int kAttempts = 4;
  DWORD needed = 0;
  if (call(nullptr, 0, &needed)) {
    buffer.clear();
    return true;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
    buffer.assign(needed, 0);
    if (call(buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) return true;
  }
  return false;
}

// Family, version and build of the running system; no driver directory.
// The one place the system's version is asked for (the module's entry point
// alone takes its family from GetVersion, safe under the loader lock).
installscript::SystemFacts CurrentSystemFacts();

// Section of the driver data file that names the driver's helper files.
inline constexpr wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";

struct CDriverFiles {
  std::wstring driverDir;        // without a trailing backslash; empty when unknown
  std::wstring dataFile;         // the driver data file
  std::wstring installDataFile;  // the install script's file; empty when not named
  std::wstring helpFile;         // the driver's help file as the spooler reports it; may be empty
};

// True when the driver and its data file are found (the install data file may
// still be unnamed).
// From the level-3 driver information of the printer (opened for use).
bool GetDriverFilesByPrinter(const std::wstring& printerName, CDriverFiles& files);
// From the installed driver whose name equals driverName exactly.
bool GetDriverFilesByDriver(const std::wstring& driverName, CDriverFiles& files);

// The three locations from a driver's main file and data file as the spooler
// reports them. The install data file comes from key SADatI on the NT family
// and from key "52" of the section named after the driver (up to its first
// comma) on the Windows 95 family.
bool DriverFilesFromInfo(const wchar_t* driverPath, const wchar_t* dataFile,
                         const std::wstring& driverName, bool ntFamily, CDriverFiles& files);

// Reads one key of an INI-style file; empty when missing. maxChars bounds the
// text like the buffer it is read into.
std::wstring ReadIniText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                             size_t maxChars = kMaxText - 1);

// Driver name of a printer (level-2 information); empty on failure.
std::wstring GetPrinterDriverName(const std::wstring& printerName);
// Driver and port names of a printer; false on failure.
bool GetPrinterDriverAndPort(const std::wstring& printerName, std::wstring& driverName,
                             std::wstring& portName);

// Names and paths compared as the system compares them: ordinal, letter case aside.
bool SameNameNoCase(const std::wstring& a, const std::wstring& b);

bool IsExistingFile(const std::wstring& path);  // a file, not a directory
bool IsExistingDirectory(const std::wstring& path);
