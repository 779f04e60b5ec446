/*
 * Keeps per-user registry entries that tie a printer or a port to a sub-key of one of two target
 * keys; each sub-key is named P plus a 16-digit index and holds Name, Setting, Timer, model
 * defaults and a Notify sub-key. Lookups walk the sub-keys by index and match Name without regard
 * to case. Creation takes the lowest index whose key did not yet exist. A named mutex is taken
 * around those walks and around creating and deleting entries, while judging stale entries,
 * opening printers and calling the driver's printer module run outside it. Defaults come from the
 * model section of the model data file and from the module's PrSetRegDefaultValue export. The
 * remaining functions read and write an entry's status and notification values.
 */
#include "monitorkey.h"

#include <winspool.h>

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "baseinfo.h"
#include "datreader.h"
#include "diaglog.h"
#include "drvfiles.h"
#include "modelfiles.h"
#include "scopedwin.h"
#include "settings.h"

namespace {


// A holder that does not let go within this time is taken to be stuck; the
// caller then goes on without the lock rather than hang a driver.
constexpr DWORD kEntryLockWaitMs = 30000;

// More entries than this below one target key is not a registry the system
// made; the index search stops there.
constexpr unsigned kMaxEntryIndex = 1000000;
// Sections larger than this are not a model section.
constexpr DWORD kMaxSectionChars = 64 * 1024;

// Written to Setting of a printer entry just before RemoveStaleEntries deletes its key.
constexpr DWORD kSettingRemoving = 255;
constexpr DWORD kDefaultTimer = 10;

using PrSetRegDefaultValueFn = LONG(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

std::wstring Text(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// Holds the named mutex from construction to destruction; a mutex not obtained within the wait is
// simply not held. A Windows mutex can be waited on again by the thread that owns it, so a
// GetTargetPrnKey lock nested inside an outer CEntryLock returns at once and is released in step.
class CEntryLock {
 public:
  CEntryLock() : m_mutex(CreateMutexW(nullptr, FALSE, kEntryLockName)) {
    if (!m_mutex) return;
    DWORD wait = WaitForSingleObject(m_mutex.Get(), kEntryLockWaitMs);
    // An abandoned mutex is owned now; the registry is as its holder left it.
    m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~CEntryLock() {
    if (m_owned) ReleaseMutex(m_mutex.Get());
  }
  CEntryLock(const CEntryLock&) = delete;
  CEntryLock& operator=(const CEntryLock&) = delete;

 private:
  CScopedHandle m_mutex;
  bool m_owned = false;
};

// Zero-padded to sixteen digits, so index 7 gives "P0000000000000007".
std::wstring EntryName(unsigned index) {
  wchar_t name[32];
  swprintf(name, 32, L"P%016u", index);
  return name;
}

// Whether the printer of a VELTarget entry is gone: it cannot be opened, or
// its level-2 information lacks a driver or a print processor. Information
// that cannot be read at all keeps the entry.
bool PrinterIsGone(const std::wstring& printerName) {
  CScopedPrinter printer;
  // A name too long for a fixed buffer counts as gone without any attempt to open it.
  if (!FitsFixedText(printerName) ||
      !OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.Receive(), nullptr) || !printer) {
    return true;
  }
  DWORD needed = 0;
  GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  bool noDriver = info->pDriverName == nullptr || info->pDriverName[0] == L'\0';
  bool noProcessor = info->pPrintProcessor == nullptr || info->pPrintProcessor[0] == L'\0';
  return noDriver || noProcessor;
}

// Names of all sub-keys, taken before any is deleted: deleting while walking
// by index would skip the entry that moves into the deleted one's place.
std::vector<std::wstring> SubKeyNames(const CRegistryKey& key) {
  std::vector<std::wstring> names;
  // Stops at the first index that yields no name.
  for (DWORD index = 0; index < kMaxEntryIndex; ++index) {
    std::wstring name = key.SubKeyName(index);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// An entry judged stale, by its sub-key and the Name it had then.
struct CStaleEntry {
  std::wstring sub;
  std::wstring name;
};

// Judges the entries below a target key without the lock: opening every
// printer can take long, and other processes must not wait for it.
std::vector<CStaleEntry> FindStaleEntries(const wchar_t* targetKey, bool checkPrinters) {
  std::vector<CStaleEntry> stale;
  CRegistryKey target;
  if (!target.Open(HKEY_CURRENT_USER, targetKey)) return stale;
  for (const std::wstring& sub : SubKeyNames(target)) {
    const std::wstring path = std::wstring(targetKey) + L"\\" + sub;
    CRegistryKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, path.c_str())) continue;
    std::wstring name = entry.ReadString(L"Name");
    // An entry with no Name is stale under either key. Only printer entries are also checked
    // against the spooler; port entries never are.
    if (name.empty() || (checkPrinters && PrinterIsGone(name))) stale.push_back({sub, std::move(name)});
  }
  return stale;
}

// Removes the entries judged stale. Callers hold the lock: an entry goes only
// when its Name is still the one it was judged by, so an entry another
// process made or renamed meanwhile stays.
void RemoveStaleEntries(const wchar_t* targetKey, const std::vector<CStaleEntry>& stale, bool markRemoving) {
  CTraceScope trace(L"CleanupTarget");
  CRegistryKey target;
  if (stale.empty() || !target.Open(HKEY_CURRENT_USER, targetKey, kRegFullAccess)) return;
  for (const CStaleEntry& candidate : stale) {
    const std::wstring path = std::wstring(targetKey) + L"\\" + candidate.sub;
    CRegistryKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, path.c_str(), kRegFullAccess)) continue;
    if (entry.ReadString(L"Name") != candidate.name) continue;
    trace.Write(L"stale entry %ls (%ls)\n", candidate.sub.c_str(), candidate.name.c_str());
    // Only printer entries get Setting 255 before deletion; port entries are deleted without it.
    if (markRemoving) entry.WriteDword(L"Setting", kSettingRemoving);
    entry.Close();
    target.DeleteSubKeyTree(candidate.sub.c_str());
  }
}

// Creates the entry at the lowest free index with Name, Setting 0 and Timer
// 10 and copies its path out. Callers hold the lock.
int CreateEntryLocked(const std::wstring& name, bool byPort, wchar_t* outPath, size_t capacity) {
  CTraceScope trace(L"CreateTargetPrnKey");
  const wchar_t* targetKey = byPort ? kPortTargetKey : kPrinterTargetKey;
  CRegistryKey target;
  // The target key is created if absent, so a user's first entry can be made.
  if (!target.Create(HKEY_CURRENT_USER, targetKey)) return kEntryTargetFailed;
  for (unsigned index = 0; index < kMaxEntryIndex; ++index) {
    const std::wstring sub = EntryName(index);
    const std::wstring path = std::wstring(targetKey) + L"\\" + sub;
    CRegistryKey entry;
    bool created = false;
    if (!entry.Create(HKEY_CURRENT_USER, path.c_str(), &created)) {
      trace.Write(L"Error : cannot create %ls\n", path.c_str());
      return kEntryKeyFailed;
    }
    // An index whose key already existed belongs to some entry and is passed over, so the first
    // index without a key is taken. For example, with indices 0 and 2 in use, the new entry gets
    // index 1.
    if (!created) continue;
    // On either of these two failures the new key stays in the registry.
    if (!entry.WriteString(L"Name", name.c_str())) return kEntryNameFailed;
    if (!CopyToFixedText(path, outPath, capacity)) return kEntryPathTooLong;
    entry.WriteDword(L"Setting", 0);
    entry.WriteDword(L"Timer", kDefaultTimer);
    DWORD setting = 1;
    trace.Write(L"created %ls for %ls\n", path.c_str(), name.c_str());
    // setting starts at 1, so it can equal 0 only when the read-back supplied that value.
    return entry.QueryDword(L"Setting", &setting) && setting == 0 ? kEntryCreated : kEntryNotVerified;
  }
  return kEntryKeyFailed;
}

// The whole section as "key=value\0...\0", grown 260 characters at a time.
std::wstring ReadSection(const std::wstring& file, const std::wstring& section) {
  std::wstring buffer;
  for (DWORD size = kMaxText; size <= kMaxSectionChars; size += kMaxText) {
    buffer.assign(size, L'\0');
    DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer.data(), size, file.c_str());
    // A result of size - 2 means the section was cut off; a section that does not fit within
    // kMaxSectionChars comes back empty.
    if (n < size - 2) {
      buffer.resize(n);
      return buffer;
    }
  }
  return {};
}

// "ITEM" + three digits + "=" anywhere in the line: the digits and the
// integer after "=" (as atoi reads it).
bool ParseItemLine(std::wstring_view line, std::wstring& item, DWORD& value) {
  // A match not followed by three digits and "=" resumes the search one character later.
  // "ITEM002=5" gives item "002" and value 5, while "ITEM02=5" yields nothing.
  for (size_t at = line.find(L"ITEM"); at != std::wstring_view::npos; at = line.find(L"ITEM", at + 1)) {
    std::wstring_view rest = line.substr(at + 4);
    if (rest.size() < 4 || !iswdigit(rest[0]) || !iswdigit(rest[1]) || !iswdigit(rest[2]) || rest[3] != L'=') continue;
    item.assign(rest.substr(0, 3));
    std::wstring_view number = rest.substr(4);
    size_t i = 0;
    while (i < number.size() && (number[i] == L' ' || number[i] == L'\t')) ++i;
    bool negative = false;
    // The sign is taken once, and a minus wraps through the DWORD cast, so "-1" gives 0xFFFFFFFF.
    if (i < number.size() && (number[i] == L'-' || number[i] == L'+')) negative = number[i++] == L'-';
    long long magnitude = 0;
    for (; i < number.size() && number[i] >= L'0' && number[i] <= L'9'; ++i) {
      // Digits stop accumulating once the magnitude reaches 2^32, which keeps the long long from
      // overflowing. The DWORD cast then keeps the low 32 bits, and a field with no digits gives
      // 0.
      if (magnitude < 0x100000000LL) magnitude = magnitude * 10 + (number[i] - L'0');
    }
    value = static_cast<DWORD>(negative ? -magnitude : magnitude);
    return true;
  }
  return false;
}

bool IsAbsolutePath(const std::wstring& path) {
  // A drive path needs a letter, a colon and a backslash, as in C:\Drivers. Any name that starts
  // with two backslashes counts as UNC.
  bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
  bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
  return drive || unc;
}

// Has the driver's printer module write the defaults of a new entry.
int CallPrinterModule(const CPrinterIdentity& printer) {
  CTraceScope trace(L"CallPrinterModule");
  const std::wstring driver = Text(printer.driverName);
  const std::wstring model = Text(printer.modelId);
  const std::wstring name = Text(printer.printerName);
  std::wstring dataFile = Text(printer.modelDataFile);
  if (dataFile.empty()) dataFile = GetModelDataFile(driver, model, name);
  // The model ID names the section of the data file that holds PrnDll; with no data file or no
  // model there is no module.
  std::wstring module = dataFile.empty() || model.empty() ? std::wstring() : ReadIniText(dataFile, model.c_str(), L"PrnDll");
  std::wstring dir = module.empty() ? std::wstring() : GetInstallDirectory(driver, name);
  // The module name is appended to the install directory as it stands.
  std::wstring path = dir + module;
  // Only a full path: a bare or relative name would be looked for in the
  // current directory and the search path.
  if (module.empty() || dir.empty() || !FitsFixedText(path) || !IsAbsolutePath(path) || !IsExistingFile(path)) {
    trace.Write(L"Error : no printer module (%ls)\n", path.c_str());
    return kEntryNoModule;
  }
  // A damaged module must not bring up the system's error box in the
  // driver's process: failures here are only logged.
  DWORD previousMode = 0;
  BOOL quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  // Because the path is absolute, LOAD_WITH_ALTERED_SEARCH_PATH makes the search for the module's
  // dependencies start in the module's own directory.
  CScopedModule loaded(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  // The previous error mode is restored right after the load, and only if it was actually changed.
  if (quiet) SetThreadErrorMode(previousMode, nullptr);
  if (!loaded) {
    trace.Write(L"Error : LoadLibrary %ls %u\n", path.c_str(), GetLastError());
    return kEntryNoModule;
  }
  auto setDefaults =
      reinterpret_cast<PrSetRegDefaultValueFn>(GetProcAddress(loaded.Get(), "PrSetRegDefaultValue"));
  if (setDefaults == nullptr) {
    trace.Write(L"Error : no PrSetRegDefaultValue in %ls\n", path.c_str());
    return kEntryNoExport;
  }
  // The module's own result is returned unchanged, so on success callers see its codes rather than
  // kEntryCreated.
  LONG result = setDefaults(printer.printerName, printer.driverName, printer.portName, printer.modelId, nullptr);
  trace.Write(L"PrSetRegDefaultValue : %d\n", static_cast<int>(result));
  return static_cast<int>(result);
}

}  // namespace

int GetTargetPrnKey(const wchar_t* name, bool byPort, wchar_t* outPath, size_t capacity) {
  CTraceScope trace(L"GetTargetPrnKey");
  // The output is emptied first, so every failure leaves an empty string.
  if (outPath != nullptr && capacity > 0) outPath[0] = L'\0';
  const wchar_t* targetKey = byPort ? kPortTargetKey : kPrinterTargetKey;
  CRegistryKey target;
  // A missing target key is reported as unavailable before the name is even looked at.
  if (!target.Open(HKEY_CURRENT_USER, targetKey)) {
    trace.Write(L"Error : cannot open %ls\n", targetKey);
    return kTargetUnavailable;
  }
  const std::wstring wanted = Text(name);
  if (wanted.empty()) return kTargetMissing;
  // Clean-ups delete entries only under the lock; walking by index while one
  // runs could skip the entry that moves into a deleted one's place.
  CEntryLock lock;
  for (DWORD index = 0; index < kMaxEntryIndex; ++index) {
    const std::wstring sub = target.SubKeyName(index);
    if (sub.empty()) break;
    const std::wstring path = std::wstring(targetKey) + L"\\" + sub;
    CRegistryKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, path.c_str())) continue;
    // The first entry whose Name matches without regard to case wins.
    if (!SameNameNoCase(entry.ReadString(L"Name"), wanted)) continue;
    if (!CopyToFixedText(path, outPath, capacity)) {
      trace.Write(L"Error : path does not fit %ls\n", path.c_str());
      return kTargetPathTooLong;
    }
    trace.Write(L"%ls : %ls\n", wanted.c_str(), path.c_str());
    return kTargetFound;
  }
  trace.Write(L"no entry for %ls\n", wanted.c_str());
  return kTargetMissing;
}

void CleanupStaleEntries() {
  CTraceScope trace(L"CleanupStaleEntries");
  // Judging runs without the lock, and the lock is taken only when something is to be removed;
  // RemoveStaleEntries then rechecks each Name under it.
  const std::vector<CStaleEntry> printers = FindStaleEntries(kPrinterTargetKey, true);
  const std::vector<CStaleEntry> ports = FindStaleEntries(kPortTargetKey, false);
  if (printers.empty() && ports.empty()) return;
  CEntryLock lock;
  RemoveStaleEntries(kPrinterTargetKey, printers, true);
  RemoveStaleEntries(kPortTargetKey, ports, false);
}

int CreateTargetPrnKey(const CPrinterIdentity& printer, bool byPort, wchar_t* outPath, size_t capacity) {
  CTraceScope trace(L"CreateTargetPrnKey");
  if (outPath != nullptr && capacity > 0) outPath[0] = L'\0';
  const std::wstring name = Text(byPort ? printer.portName : printer.printerName);
  if (name.empty() || !FitsFixedText(name)) {
    trace.Write(L"Error : no usable name\n");
    return kEntryNameFailed;
  }
  // No existing entry is looked for here. Stale entries are cleared first, which can free a lower
  // index before the new entry is made.
  CleanupStaleEntries();
  int result = kEntryKeyFailed;
  {
    CEntryLock lock;
    result = CreateEntryLocked(name, byPort, outPath, capacity);
  }
  // The driver's module writes the defaults without the lock: whatever it
  // does, other processes do not wait for it.
  return result == kEntryCreated ? CallPrinterModule(printer) : result;
}

int CreateOrResetPrinterEntry(const wchar_t* printerName, wchar_t* outPath, size_t capacity) {
  CTraceScope trace(L"CreateOrResetPrinterEntry");
  if (outPath != nullptr && capacity > 0) outPath[0] = L'\0';
  const std::wstring name = Text(printerName);
  // Every failure returns -1; success returns the entry path's length in characters.
  if (name.empty() || !FitsFixedText(name)) return -1;
  // The lock covers both the lookup and the creation, so no other process can add the same printer
  // between them; GetTargetPrnKey's own lock nests on this thread.
  CEntryLock lock;
  wchar_t path[kMaxText] = {};
  const int found = GetTargetPrnKey(name.c_str(), false, path, kMaxText);
  if (found == kTargetPathTooLong) return -1;
  CRegistryKey entry;
  // A found entry is reused. Only its Name, Setting and Timer are rewritten below; its other
  // values and sub-keys are kept.
  if (found == kTargetFound) {
    if (!entry.Open(HKEY_CURRENT_USER, path, kRegFullAccess)) return -1;
  } else {
    CRegistryKey target;
    if (!target.Create(HKEY_CURRENT_USER, kPrinterTargetKey)) return -1;
    // The loop ends once an entry is open, and an index whose key already existed is skipped.
    for (unsigned index = 0; index < kMaxEntryIndex && !entry.IsOpen(); ++index) {
      const std::wstring candidate = std::wstring(kPrinterTargetKey) + L"\\" + EntryName(index);
      bool created = false;
      CRegistryKey key;
      if (!key.Create(HKEY_CURRENT_USER, candidate.c_str(), &created)) return -1;
      if (!created) continue;
      // A new key whose path does not fit is deleted again, so it never stays behind without a
      // Name.
      if (!CopyToFixedText(candidate, path, kMaxText)) {
        target.DeleteSubKeyTree(EntryName(index).c_str());
        return -1;
      }
      if (!entry.Open(HKEY_CURRENT_USER, path, kRegFullAccess)) return -1;
    }
    if (!entry.IsOpen()) return -1;
  }
  // Name, Setting 0 and Timer 10 are written to new and found entries alike; this is what resets a
  // found one.
  if (!entry.WriteString(L"Name", name.c_str()) || !entry.WriteDword(L"Setting", 0) ||
      !entry.WriteDword(L"Timer", kDefaultTimer) || !CopyToFixedText(path, outPath, capacity)) {
    return -1;
  }
  trace.Write(L"%ls : %ls\n", name.c_str(), path);
  return static_cast<int>(wcslen(path));
}

int SetPrinterEntryDefaults(const CPrinterIdentity& printer) {
  CTraceScope trace(L"SetPrinterEntryDefaults");
  const std::wstring driver = Text(printer.driverName);
  const std::wstring printerName = Text(printer.printerName);
  std::wstring dataFile = Text(printer.modelDataFile);
  if (dataFile.empty() && !Text(printer.modelId).empty()) dataFile = GetModelDataFile(driver, printer.modelId, printerName);
  CBaseInfo& info = BaseInfo();
  // This fills the shared record returned by BaseInfo(), and the model ID and data file are read
  // back from that record.
  if (info.SetPrinterInformation(printer.printerName, printer.driverName, printer.portName, printer.modelId,
                                 dataFile.empty() ? nullptr : dataFile.c_str(), nullptr, nullptr, nullptr) < 0) {
    trace.Write(L"Error : SetPrinterInformation\n");
    return 1;
  }
  // The file given or found above, as the record took it (a path too long
  // for the record is not used).
  dataFile = info.m_szModelDataFile;
  const std::wstring model = info.m_szModelID;

  // An empty printer name selects the port target key, and the port name then serves as the
  // entry's Name.
  const bool byPort = printerName.empty();
  const std::wstring name = byPort ? Text(printer.portName) : printerName;
  if (name.empty()) {
    trace.Write(L"Error : neither printer nor port name\n");
    return 1;
  }
  wchar_t entryPath[kMaxText] = {};
  // Only an existing entry is updated; none is created here.
  if (GetTargetPrnKey(name.c_str(), byPort, entryPath, kMaxText) != kTargetFound) {
    trace.Write(L"Error : no monitoring key for %ls\n", name.c_str());
    return 1;
  }
  const int result = WriteEntryDefaults(entryPath, model.c_str(), dataFile.c_str());
  trace.Write(L"%ls : %d\n", entryPath, result);
  return result == 0 ? 0 : (result == 4 ? 4 : 1);
}

bool GetPrinterMonitorKey(const CPrinterIdentity& printer, wchar_t* outPath, size_t capacity, bool* created) {
  CTraceScope trace(L"GetPrinterMonitorKey");
  if (created != nullptr) *created = false;
  if (outPath == nullptr || capacity == 0) return false;
  outPath[0] = L'\0';
  const std::wstring printerName = Text(printer.printerName);
  const std::wstring portName = Text(printer.portName);
  if (printerName.empty() && portName.empty()) return false;
  const bool byPort = printerName.empty();

  const wchar_t* name = byPort ? portName.c_str() : printerName.c_str();
  int found = GetTargetPrnKey(name, byPort, outPath, capacity);
  if (found == kTargetFound) return true;
  if (found == kTargetPathTooLong) return false;
  // The name must fit a fixed buffer before an entry is made from it.
  if (!FitsFixedText(name)) return false;

  // Stale entries go first so that their indices can be reused.
  CleanupStaleEntries();
  int result = kEntryKeyFailed;
  {
    // Another process may have made the entry since the first look.
    CEntryLock lock;
    found = GetTargetPrnKey(name, byPort, outPath, capacity);
    if (found == kTargetFound) return true;
    if (found == kTargetPathTooLong) return false;
    result = CreateEntryLocked(name, byPort, outPath, capacity);
  }
  // The module runs outside the lock; *created is true only when its result equals kEntryCreated.
  if (result == kEntryCreated) result = CallPrinterModule(printer);
  if (created != nullptr) *created = result == kEntryCreated;
  trace.Write(L"create : %d\n", result);
  // The answer is whether a path was copied. A created entry whose verification or module defaults
  // failed still gives true, while a failure before the copy gives false.
  return outPath[0] != L'\0';
}

int WriteNotifyDefaults(const wchar_t* entryPath, const wchar_t* modelSection, const wchar_t* dataFile) {
  CTraceScope trace(L"WriteNotifyDefaults");
  const std::wstring notifyPath = Text(entryPath) + L"\\Notify";
  // An empty entry path, or one whose Notify path is too long, gives 1 before any key is touched.
  if (Text(entryPath).empty() || !FitsFixedText(notifyPath)) return 1;
  CRegistryKey notify;
  bool isNew = false;
  // isNew records whether the Notify key was just made; below, it decides whether existing item
  // values are kept.
  if (!notify.Create(HKEY_CURRENT_USER, notifyPath.c_str(), &isNew)) return 1;

  const std::wstring section = Text(modelSection);
  const std::wstring file = Text(dataFile);
  // Without a model section or data file the Notify key exists but holds no items, and this still
  // counts as success.
  if (section.empty() || file.empty()) return 0;
  int itemCount = static_cast<int>(GetPrivateProfileIntW(section.c_str(), L"ITEMNUM", 0, file.c_str()));
  if (itemCount <= 0) return 0;

  const std::wstring lines = ReadSection(file, section);
  int taken = 0;
  // Only the first ITEMNUM lines that parse as ITEM lines are taken. With ITEMNUM=2 and items 001,
  // 002 and 003, item 003 is ignored.
  for (size_t pos = 0; pos < lines.size() && taken < itemCount;) {
    size_t end = lines.find(L'\0', pos);
    if (end == std::wstring::npos) end = lines.size();
    std::wstring_view line(lines.data() + pos, end - pos);
    pos = end + 1;
    std::wstring item;
    DWORD value = 0;
    if (!ParseItemLine(line, item, value)) continue;
    ++taken;
    // In a Notify key that already existed, only items without a value are written, so values set
    // earlier are kept.
    if (isNew || !notify.QueryDword(item.c_str(), nullptr)) notify.WriteDword(item.c_str(), value);
  }
  trace.Write(L"%d of %d items\n", taken, itemCount);
  return 0;
}

int WriteEntryDefaults(const wchar_t* entryPath, const wchar_t* modelId, const wchar_t* dataFile) {
  CTraceScope trace(L"WriteEntryDefaults");
  CRegistryKey entry;
  if (entryPath == nullptr || !entry.Open(HKEY_CURRENT_USER, entryPath, kRegFullAccess)) {
    trace.Write(L"Error : cannot open the entry\n");
    return 1;
  }
  const std::wstring section = Text(modelId);
  const std::wstring file = Text(dataFile);
  auto fromModel = [&](const wchar_t* key) -> DWORD {
    // Each value is 0 when there is no model or data file, or when the key is absent from the
    // section.
    if (section.empty() || file.empty()) return 0;
    return GetPrivateProfileIntW(section.c_str(), key, 0, file.c_str());
  };
  bool written = true;
  for (const wchar_t* key : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"}) {
    // The write comes before &&, so one failed write does not stop the others from being
    // attempted.
    written = entry.WriteDword(key, fromModel(key)) && written;
  }
  if (!written) return 1;
  if (WriteNotifyDefaults(entryPath, modelId, dataFile) != 0) {
    trace.Write(L"Error : Notify defaults\n");
    // 4 means the entry values were written but the Notify defaults failed, as distinct from 1 for
    // a failure on the entry itself.
    return 4;
  }
  return 0;
}

bool StoreStatusReply(const wchar_t* entryPath, const BYTE* reply, DWORD size, DWORD channel) {
  CTraceScope trace(L"StoreStatusReply");
  CRegistryKey entry;
  if (entryPath == nullptr || entryPath[0] == L'\0' ||
      !entry.Open(HKEY_CURRENT_USER, entryPath, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
    return false;
  }
  // Channel is written only after Status was written.
  return entry.WriteBinary(L"Status", reply, size) && entry.WriteDword(L"Channel", channel);
}

bool WriteComStatus(const wchar_t* entryPath, DWORD comStatus) {
  CTraceScope trace(L"WriteComStatus");
  CRegistryKey entry;
  if (entryPath == nullptr || entryPath[0] == L'\0' ||
      !entry.Open(HKEY_CURRENT_USER, entryPath, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
    return false;
  }
  return entry.WriteDword(L"ComStatus", comStatus);
}

bool ReadComStatus(const wchar_t* entryPath, DWORD* comStatus) {
  CTraceScope trace(L"ReadComStatus");
  CRegistryKey entry;
  if (entryPath == nullptr || entryPath[0] == L'\0' || !entry.Open(HKEY_CURRENT_USER, entryPath)) return false;
  // ComStatus is read with 2 as its default. Once the entry has opened, the function returns true
  // whatever the value.
  if (comStatus != nullptr) *comStatus = entry.ReadDword(L"ComStatus", 2);
  return true;
}

bool ReadNotifySettings(const wchar_t* entryPath, int notifyClass, DWORD* popup, DWORD* sound) {
  CTraceScope trace(L"ReadNotifySettings");
  DWORD popupValue = 0, soundValue = 0;
  CRegistryKey entry;
  bool opened = entryPath != nullptr && entryPath[0] != L'\0' && entry.Open(HKEY_CURRENT_USER, entryPath);
  if (opened) {
    DWORD soundEnable = entry.ReadDword(L"SoundNotifyEnable", 0);
    CRegistryKey notify;
    if (notify.Open(entry.Handle(), L"Notify")) {
      wchar_t item[16];
      // The class becomes a three-digit item name, so class 5 reads item "005", the same form
      // ParseItemLine stores.
      swprintf(item, 16, L"%03d", notifyClass);
      popupValue = notify.ReadDword(item, 0);
      // Sound is the bitwise AND of the enable flag and the popup value: with SoundNotifyEnable 1,
      // an item of 1 gives 1 and an item of 0 gives 0. Without a Notify key, sound follows the
      // enable flag alone and popup stays 0.
      soundValue = soundEnable & popupValue;
    } else {
      soundValue = soundEnable;
    }
  }
  if (popup != nullptr) *popup = popupValue;
  if (sound != nullptr) *sound = soundValue;
  // Both outputs are 0 when the entry cannot be opened, and the result tells whether it opened.
  return opened;
}

bool IsStatusMonitoringSet(const wchar_t* printerName) {
  CTraceScope trace(L"IsStatusMonitoringSet");
  CScopedPrinter printer;
  if (printerName == nullptr || !OpenPrinterW(const_cast<wchar_t*>(printerName), printer.Receive(), nullptr) ||
      !printer) {
    // A null name, or a printer that cannot be opened, counts as set.
    return true;
  }
  DWORD type = 0, value = 0, needed = 0;
  DWORD result = GetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"STMSetting"), &type,
                                 reinterpret_cast<BYTE*>(&value), sizeof(value), &needed);
  // Set only when STMSetting is a four-byte REG_DWORD holding exactly 1; any other type, size or
  // value gives false.
  bool set = result == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof(value) && value == 1;
  trace.Write(L"STMSetting of %ls : %ls\n", printerName, set ? L"1" : L"not 1");
  return set;
}
