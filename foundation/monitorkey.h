// Monitoring keys: one per-user entry per monitored printer, below
//   HKCU\Software\VELMO\Tesk\STMData\VELTarget  (keyed by printer name) or
//   HKCU\Software\VELMO\Tesk\STMData\VENTarget  (keyed by port name only),
// each a sub-key "P" + 16 decimal digits whose value Name says whose it is
// (compared without regard to case). The entry holds the preferences, the
// Notify switches and the last status reply.
//
//   wchar_t path[kMaxText];
//   bool created = false;
//   CPrinterIdentity who{printer, driver, port, modelId, nullptr};
//   if (GetPrinterMonitorKey(who, path, kMaxText, &created)) StoreStatusReply(path, reply, size, channel);
//
// Finding, creating and removing entries is serialised across the user's
// processes by a named mutex: without it, one process's clean-up could remove
// an entry another process has just created but not yet named. It is held
// only around the registry work: opening printers to judge stale entries and
// the driver's printer module writing defaults run without it.
#pragma once
#include <windows.h>

#include <cstddef>

// The named mutex of the entries. Only this user's processes meet here, like
// the per-user entries themselves.
inline constexpr wchar_t kEntryLockName[] = L"Local\\VelmoTeskSTMDataEntryLock";

// The printer an entry is for, as a driver or front-end names it. Null
// pointers count as empty texts; the model data file may be null (looked up).
struct CPrinterIdentity {
  const wchar_t* printerName = nullptr;
  const wchar_t* driverName = nullptr;
  const wchar_t* portName = nullptr;
  const wchar_t* modelId = nullptr;
  const wchar_t* modelDataFile = nullptr;
};

// Results of GetTargetPrnKey.
inline constexpr int kTargetFound = 0;
inline constexpr int kTargetMissing = 1;
inline constexpr int kTargetUnavailable = 4;  // the target key cannot be opened
inline constexpr int kTargetPathTooLong = 5;  // the entry's path does not fit the caller's buffer

// Finds the entry whose Name equals `name` below VELTarget, or VENTarget when
// byPort; outPath receives "<target key>\P<16 digits>".
int GetTargetPrnKey(const wchar_t* name, bool byPort, wchar_t* outPath, size_t capacity);

// Results of CreateTargetPrnKey. After the entry itself is made (0), the
// printer module's PrSetRegDefaultValue writes its defaults; the module's
// result comes back unchanged, or kEntryNoModule / kEntryNoExport.
inline constexpr int kEntryCreated = 0;
inline constexpr int kEntryNotVerified = 1;  // Setting did not read back as 0
inline constexpr int kEntryNameFailed = 2;
inline constexpr int kEntryKeyFailed = 3;
inline constexpr int kEntryTargetFailed = 4;
inline constexpr int kEntryPathTooLong = 5;
inline constexpr int kEntryNoModule = 4;
inline constexpr int kEntryNoExport = 5;

// Cleans up stale entries, then creates the entry for the printer (byPort:
// for its port name) at the lowest free index with Name, Setting 0 and
// Timer 10, copies its path out, and has the driver's printer module
// (PrnDll, loaded by full path from the install directory) write the
// defaults. outPath is set as soon as the entry exists, empty otherwise.
int CreateTargetPrnKey(const CPrinterIdentity& printer, bool byPort, wchar_t* outPath, size_t capacity);

// The printer's entry below VELTarget for the tray icon registration: the
// entry whose Name equals the printer, else a new one at the lowest free
// index; either way Name, Setting 0 and Timer 10 are written. No clean-up,
// no defaults. Returns the length of the path copied out, or -1.
int CreateOrResetPrinterEntry(const wchar_t* printerName, wchar_t* outPath, size_t capacity);

// The defaults of an existing entry, as PrSetRegDefaultValue writes them:
// fills the process's printer information record (the model data file is
// looked up when not given), finds the entry by printer name (port name when
// that is empty) and writes the model section's defaults. 0 written; 1 the
// printer cannot be served or has no entry; 4 the Notify defaults failed.
int SetPrinterEntryDefaults(const CPrinterIdentity& printer);

// Removes, in one pass, every entry below VELTarget whose Name is missing or
// empty or whose printer cannot be opened or has no driver or print
// processor (Setting is set to 255 first, so readers elsewhere see it
// going), and every entry below VENTarget whose Name is missing or empty.
void CleanupStaleEntries();

// The printer's entry, keyed by printer name, or by port name when the
// printer name is empty; created when missing (*created then tells whether it
// was made just now with its defaults). False when there is no path.
bool GetPrinterMonitorKey(const CPrinterIdentity& printer, wchar_t* outPath, size_t capacity, bool* created);

// Notify defaults from the model section's ITEMNUM and ITEMnnn=value lines:
// each value is written when the Notify key is new or the value is missing.
// 0 done (also when ITEMNUM is 0); 1 the Notify key cannot be created.
int WriteNotifyDefaults(const wchar_t* entryPath, const wchar_t* modelSection, const wchar_t* dataFile);

// SoundNotifyEnable, TrayIconEnable, TrayIconSelected from the model section
// (0 when absent there), then the Notify defaults. 0 done; 1 the entry cannot
// be opened or written; 4 the Notify defaults failed.
int WriteEntryDefaults(const wchar_t* entryPath, const wchar_t* modelId, const wchar_t* dataFile);

// Value shortcuts of monitoring. Each opens the existing entry; nothing is
// written when it does not exist.
bool StoreStatusReply(const wchar_t* entryPath, const BYTE* reply, DWORD size, DWORD channel);
bool WriteComStatus(const wchar_t* entryPath, DWORD comStatus);
// False when the entry cannot be opened; *comStatus is 2 when the value is missing.
bool ReadComStatus(const wchar_t* entryPath, DWORD* comStatus);
// Pop-up switch of a notification class (Notify value "%03d", 0 when
// missing) and sound switch (that AND SoundNotifyEnable). Without a Notify
// key the pop-up is 0 and the sound is SoundNotifyEnable. False, both 0, when
// the entry cannot be opened.
bool ReadNotifySettings(const wchar_t* entryPath, int notifyClass, DWORD* popup, DWORD* sound);

// Whether the printer counts as having status monitoring set: it cannot be
// opened, or its printer data STMSetting (32-bit) is 1.
bool IsStatusMonitoringSet(const wchar_t* printerName);
