// Machine-wide driver settings ("Software\VELMO\Tesk\Driver\" + driver name,
// the model profile table "Software\VELMO\Tesk\Profile") answered from the
// driver's install script rather than from the registry, so they are found
// even where the driver's installer never wrote them.
//
//   std::wstring key = L"Software\\VELMO\\Tesk\\Driver\\" + driverName;
//   std::wstring lib = GetPrivateRegString(key, L"QVAPI32", printerName);
//   DWORD generation = GetPrivateRegDword(key, L"QVAPI_VERSION", printerName);
//
// The driver's files are read again for every lookup; nothing is cached.
// Failures answer an empty text, (DWORD)-1 or 0 / false, never more.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "drvfiles.h"
#include "installscript.h"
#include "settings.h"  // kDriverSettingsKey, kProfileTableKey

// The evaluated install script of one driver: its path entries and value
// entries, each list behind its own lock.
class CDatReader {
 public:
  // Finds the install data file of the printer's / driver's files and
  // evaluates it for the running system. False when there is nothing to read.
  bool LoadForPrinter(const std::wstring& printerName);
  bool LoadForDriver(const std::wstring& driverName);
  // Evaluates one install data file (read whole, at most kMaxScriptBytes).
  bool LoadFile(const std::wstring& installDataFile, const installscript::SystemFacts& facts);

  // Text of a string value; empty when absent or a number.
  std::wstring GetString(std::wstring_view keyPath, std::wstring_view valueName);
  // A number value; (DWORD)-1 when absent or a string.
  DWORD GetDword(std::wstring_view keyPath, std::wstring_view valueName);

  // Install scripts are a few kilobytes; anything this large is not one.
  static constexpr DWORD kMaxScriptBytes = 4 * 1024 * 1024;

 private:
  bool Load(const CDriverFiles& files);
  // Copy of the entry found, so no lock is held once the lookup returns.
  bool Find(std::wstring_view keyPath, std::wstring_view valueName, installscript::ValueEntry& out);

  std::mutex m_pathLock;
  std::vector<installscript::PathEntry> m_paths;
  std::mutex m_valueLock;
  std::vector<installscript::ValueEntry> m_values;
};

// Lookups by printer: the install script of the printer's driver.
std::wstring GetPrivateRegString(const std::wstring& keyPath, const std::wstring& valueName,
                                 const std::wstring& printerName);
DWORD GetPrivateRegDword(const std::wstring& keyPath, const std::wstring& valueName,
                         const std::wstring& printerName);
// Lookups by the name of an installed driver.
std::wstring GetPrivateRegStringByDriver(const std::wstring& keyPath, const std::wstring& valueName,
                                         const std::wstring& driverName);
DWORD GetPrivateRegDwordByDriver(const std::wstring& keyPath, const std::wstring& valueName,
                                 const std::wstring& driverName);

// A value of the driver's settings key, read by printer when a printer name is
// given, else by driver. Empty when absent or longer than a kMaxText buffer.
std::wstring GetDriverString(const std::wstring& valueName, const std::wstring& driverName,
                             const std::wstring& printerName);
DWORD GetDriverDword(const std::wstring& valueName, const std::wstring& driverName,
                     const std::wstring& printerName);
// The names a printer's driver passes to the exports for it: its driver
// and port from the spooler, its model from the driver's ModelID setting
// (empty when absent). False when the spooler does not know the printer.
struct CDriverArguments {
  std::wstring driver;
  std::wstring port;
  std::wstring modelId;
};
bool GetDriverArguments(const std::wstring& printerName, CDriverArguments& out);

// Fixed-buffer form: 1 when the text is not empty and fits out[capacity],
// else 0 with out emptied. The model ID does not take part in the lookup; it
// is accepted so callers pass their printer record as it stands.
int GetDriverRegString(const wchar_t* valueName, const wchar_t* driverName, const wchar_t* modelId,
                       const wchar_t* printerName, wchar_t* out, size_t capacity);

// Install directory of the driver (setting InstallPath), with one trailing
// backslash; empty unless that directory exists.
std::wstring GetInstallDirectory(const std::wstring& driverName, const std::wstring& printerName);

// The file a driver setting names when it exists, else the default file name
// in the install directory when that exists; empty otherwise.
std::wstring GetDriverFile(const std::wstring& valueName, const std::wstring& defaultFileName,
                           const std::wstring& driverName, const std::wstring& printerName);

// Generation of the driver's bidirectional library (setting QVAPI_VERSION);
// 0 when absent.
DWORD GetLibraryGeneration(const std::wstring& driverName, const std::wstring& printerName);
