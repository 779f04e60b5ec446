/*
 * Reads a driver's install script into path and value entries and answers setting lookups from
 * them instead of the registry. LoadForPrinter or LoadForDriver find the driver's files, Load adds
 * the running system's facts, and LoadFile reads the script whole and evaluates it with
 * installscript; GetString and GetDword then go through Find, which holds both list locks. The
 * free GetPrivateReg functions build a fresh CDatReader per call through ReadPrivateReg, so every
 * lookup reads the script again. The GetDriver helpers above them prefix the driver settings key
 * to the lookup, drop texts too long for a fixed buffer and answer empty for missing files and
 * directories.
 */
#include "datreader.h"

#include "diaglog.h"
#include "scopedwin.h"

namespace {

// The whole file, or nothing when it is missing, empty or too large.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  // A path too long for a fixed text buffer is refused before anything is opened.
  if (path.empty() || !FitsFixedText(path)) return false;
  CScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  // An empty file fails, and anything over kMaxScriptBytes (4 MiB) is refused, which also keeps
  // the DWORD cast in the ReadFile call from cutting the size.
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
      size.QuadPart > CDatReader::kMaxScriptBytes) {
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    bytes.clear();
    return false;
  }
  // ReadFile may deliver fewer bytes than asked, so the buffer is trimmed to what arrived; zero
  // bytes read counts as failure.
  bytes.resize(read);
  return !bytes.empty();
}

std::wstring DriverKeyPath(const std::wstring& driverName) {
  return std::wstring(kDriverSettingsKey) + driverName;
}

}  // namespace

bool CDatReader::LoadFile(const std::wstring& installDataFile,
                          const installscript::SystemFacts& facts) {
  CTraceScope trace(L"CDatReader::LoadFile");
  std::string script;
  ReadWholeFile(installDataFile, script);  // a missing file leaves both lists empty
  std::vector<installscript::PathEntry> paths = installscript::ParsePathEntries(script);
  std::vector<installscript::ValueEntry> values = installscript::ParseValueEntries(script, facts);
  // The script counts as loaded only when both lists have entries, yet the lists are stored either
  // way, so a failed load also clears what an earlier load left.
  const bool loaded = !paths.empty() && !values.empty();
  if (!loaded) trace.Write(L"Error : no install data in %ls\n", installDataFile.c_str());
  {
    // Each list is swapped under its own lock only; Find takes both locks together.
    std::lock_guard<std::mutex> lock(m_pathLock);
    m_paths = std::move(paths);
  }
  std::lock_guard<std::mutex> lock(m_valueLock);
  m_values = std::move(values);
  return loaded;
}

bool CDatReader::Load(const CDriverFiles& files) {
  CTraceScope trace(L"CDatReader::Load");
  // The running system's facts are used as they stand, except that the driver directory comes from
  // the driver's files.
  installscript::SystemFacts facts = CurrentSystemFacts();
  facts.driverDir = files.driverDir;
  return LoadFile(files.installDataFile, facts);
}

bool CDatReader::LoadForPrinter(const std::wstring& printerName) {
  CTraceScope trace(L"CDatReader::LoadForPrinter");
  CDriverFiles files;
  // When the driver's files cannot be found, Load runs with an empty file name, ReadWholeFile
  // refuses it and LoadFile returns false with both lists emptied.
  if (!GetDriverFilesByPrinter(printerName, files)) files = CDriverFiles();
  return Load(files);
}

bool CDatReader::LoadForDriver(const std::wstring& driverName) {
  CTraceScope trace(L"CDatReader::LoadForDriver");
  CDriverFiles files;
  if (!GetDriverFilesByDriver(driverName, files)) files = CDriverFiles();
  return Load(files);
}

bool CDatReader::Find(std::wstring_view keyPath, std::wstring_view valueName,
                      installscript::ValueEntry& out) {
  CTraceScope trace(L"CDatReader::Find");
  // scoped_lock takes both mutexes at once without depending on lock order, so neither list
  // changes while the lookup runs.
  std::scoped_lock lock(m_pathLock, m_valueLock);
  if (m_paths.empty() || m_values.empty()) return false;
  const installscript::ValueEntry* entry =
      installscript::FindValue(m_paths, m_values, keyPath, valueName);
  if (!entry) return false;
  out = *entry;
  return true;
}

std::wstring CDatReader::GetString(std::wstring_view keyPath, std::wstring_view valueName) {
  CTraceScope trace(L"CDatReader::GetString");
  installscript::ValueEntry entry;
  // A number stored under the name answers empty, the same as an absent value.
  if (!Find(keyPath, valueName, entry) || entry.type != installscript::kTypeString) return {};
  return entry.text;
}

DWORD CDatReader::GetDword(std::wstring_view keyPath, std::wstring_view valueName) {
  CTraceScope trace(L"CDatReader::GetDword");
  installscript::ValueEntry entry;
  if (!Find(keyPath, valueName, entry) || entry.type != installscript::kTypeNumber) {
    // The all-bits-set DWORD, 4294967295, stands for an absent value or one that is a string.
    return static_cast<DWORD>(-1);
  }
  return entry.number;
}

namespace {

// One value from the install script of a printer's driver or of a driver
// named outright; `missing` when a name is empty or the script cannot be had.
template <class Value>
Value ReadPrivateReg(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& owner,
                     bool (CDatReader::*load)(const std::wstring&),
                     Value (CDatReader::*get)(std::wstring_view, std::wstring_view), Value missing) {
  // Any empty name answers the missing value without reading a file.
  if (keyPath.empty() || valueName.empty() || owner.empty()) return missing;
  CDatReader reader;
  // The member pointer selects lookup by printer or by driver; on a failed load the getter is
  // never called.
  if (!(reader.*load)(owner)) return missing;
  return (reader.*get)(keyPath, valueName);
}

}  // namespace

std::wstring GetPrivateRegString(const std::wstring& keyPath, const std::wstring& valueName,
                                 const std::wstring& printerName) {
  CTraceScope trace(L"GetPrivateRegString");
  return ReadPrivateReg(keyPath, valueName, printerName, &CDatReader::LoadForPrinter, &CDatReader::GetString,
                        std::wstring());
}

DWORD GetPrivateRegDword(const std::wstring& keyPath, const std::wstring& valueName,
                         const std::wstring& printerName) {
  CTraceScope trace(L"GetPrivateRegDword");
  return ReadPrivateReg(keyPath, valueName, printerName, &CDatReader::LoadForPrinter, &CDatReader::GetDword,
                        static_cast<DWORD>(-1));
}

std::wstring GetPrivateRegStringByDriver(const std::wstring& keyPath, const std::wstring& valueName,
                                         const std::wstring& driverName) {
  CTraceScope trace(L"GetPrivateRegStringByDriver");
  return ReadPrivateReg(keyPath, valueName, driverName, &CDatReader::LoadForDriver, &CDatReader::GetString,
                        std::wstring());
}

DWORD GetPrivateRegDwordByDriver(const std::wstring& keyPath, const std::wstring& valueName,
                                 const std::wstring& driverName) {
  CTraceScope trace(L"GetPrivateRegDwordByDriver");
  return ReadPrivateReg(keyPath, valueName, driverName, &CDatReader::LoadForDriver, &CDatReader::GetDword,
                        static_cast<DWORD>(-1));
}

bool GetDriverArguments(const std::wstring& printerName, CDriverArguments& out) {
  // The record is reset first, so on false all three fields are empty.
  out = CDriverArguments();
  if (!GetPrinterDriverAndPort(printerName, out.driver, out.port)) return false;
  out.modelId = GetDriverString(L"ModelID", out.driver, printerName);
  return true;
}

std::wstring GetDriverString(const std::wstring& valueName, const std::wstring& driverName,
                             const std::wstring& printerName) {
  CTraceScope trace(L"GetDriverString");
  if (driverName.empty()) return {};
  // A printer name selects the printer's driver script; an empty one selects the script of the
  // driver named outright.
  std::wstring text = printerName.empty()
                          ? GetPrivateRegStringByDriver(DriverKeyPath(driverName), valueName, driverName)
                          : GetPrivateRegString(DriverKeyPath(driverName), valueName, printerName);
  return FitsFixedText(text) ? text : std::wstring();
}

DWORD GetDriverDword(const std::wstring& valueName, const std::wstring& driverName,
                     const std::wstring& printerName) {
  CTraceScope trace(L"GetDriverDword");
  if (driverName.empty()) return static_cast<DWORD>(-1);
  return printerName.empty()
             ? GetPrivateRegDwordByDriver(DriverKeyPath(driverName), valueName, driverName)
             : GetPrivateRegDword(DriverKeyPath(driverName), valueName, printerName);
}

int GetDriverRegString(const wchar_t* valueName, const wchar_t* driverName, const wchar_t* modelId,
                       const wchar_t* printerName, wchar_t* out, size_t capacity) {
  CTraceScope trace(L"GetDriverRegString");
  // The buffer is emptied before the arguments are checked, so every 0 result leaves it empty when
  // it can be written.
  if (out && capacity > 0) out[0] = L'\0';
  if (!valueName || !driverName) return 0;
  // A null printer name becomes empty, which selects the lookup by driver.
  std::wstring text = GetDriverString(valueName, driverName, printerName ? printerName : L"");
  return (!text.empty() && CopyToFixedText(text, out, capacity)) ? 1 : 0;
}

std::wstring GetInstallDirectory(const std::wstring& driverName, const std::wstring& printerName) {
  CTraceScope trace(L"GetInstallDirectory");
  std::wstring dir = GetDriverString(L"InstallPath", driverName, printerName);
  // One trailing backslash is dropped for the existence check and then put back: "C:\Drv\" is
  // checked as "C:\Drv" and answered as "C:\Drv\".
  if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  if (dir.empty() || !IsExistingDirectory(dir)) return {};
  dir.push_back(L'\\');
  // The length is checked after the backslash is added, since that character can push the text
  // past the fixed buffer.
  return FitsFixedText(dir) ? dir : std::wstring();
}

std::wstring GetDriverFile(const std::wstring& valueName, const std::wstring& defaultFileName,
                           const std::wstring& driverName, const std::wstring& printerName) {
  CTraceScope trace(L"GetDriverFile");
  std::wstring named = GetDriverString(valueName, driverName, printerName);
  if (IsExistingFile(named)) return named;
  if (defaultFileName.empty()) return {};
  std::wstring dir = GetInstallDirectory(driverName, printerName);
  if (dir.empty()) return {};
  // The directory already ends in a backslash, so the default name is appended as it is: "C:\Drv\"
  // plus "lib.dll".
  std::wstring path = dir + defaultFileName;
  return (FitsFixedText(path) && IsExistingFile(path)) ? path : std::wstring();
}

DWORD GetLibraryGeneration(const std::wstring& driverName, const std::wstring& printerName) {
  CTraceScope trace(L"GetLibraryGeneration");
  DWORD generation = GetDriverDword(L"QVAPI_VERSION", driverName, printerName);
  // The absent marker (DWORD)-1 is reported as generation 0.
  return generation == static_cast<DWORD>(-1) ? 0 : generation;
}
