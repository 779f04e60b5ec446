// Tray icon registration: how the core library gives a printer its tray
// agent (traylet) and takes it away again.
//
//   Printer installation (PrIconInstall):
//     StartCallingIcon(printerOption, driver, model);   // every printer of the driver
//   Preferences confirmed / entry icon dialog accepted:
//     RegStartupEntry(enable, printer, driver, port, model);   // the logon entry
//     StartTrayIconExe(enable, printer, driver, port, model);  // start, reload or close the agent
//   Status window opening:
//     KickEntryIconDialog(printer, driver, port, model);  // asks once for the icon
//
// A logon entry is a value of the per-user Run key (foundation/runentry.h)
// whose command file stays on disk; a direct start passes a command file that
// the agent deletes after reading. Every program is started with its path
// passed separately from the command line (foundation/cmdstart.h).
//
// Texts are wide strings; a null pointer counts as an empty text. Everything
// runs on the caller's thread; nothing here touches a window.
#pragma once
#include <windows.h>

#include <string>

// Prefix of the named mutex an open entry icon dialog holds for its printer.
inline constexpr wchar_t kEntryIconDlgMutexPrefix[] = L"ENTRY_ICON_DLG_MUOBJNAME_";
// A tray agent command line longer than this starts nothing.
inline constexpr size_t kMaxTrayCommandLine = 519;

// A caller's text; null counts as empty.
inline std::wstring TrayRegText(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// Starts the tray agent for the printer with a command file (printer, port,
// model ID, and /R when enable is 0, which makes a running agent close). 1
// when the agent was started.
int StartTrayIconExe(int enable, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                     const wchar_t* model);

// Writes (enable 1) or removes (otherwise) the printer's logon entry; the
// command file of the entry it replaces or removes is deleted. Always 1.
int RegStartupEntry(int enable, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                    const wchar_t* model);
// The installation form: the entry with the install-time program path
// (GetIconPath), in the 64-bit registry view of a 32-bit process on 64-bit
// Windows.
void RegStartupEntry(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model);

// For every printer of the driver whose companion program is the caller
// (only the one named by printerOption when given): monitoring key with its
// defaults, logon entry, ink order check, and an agent started with /I. 1
// done; 0 no model ID, or a printer whose tray icon state cannot be read.
int StartCallingIcon(const wchar_t* printerOption, const wchar_t* driver, const wchar_t* model);

// Starts the agent of a just installed printer (/I; /R when trayState is 0).
// 1 when started.
int ExecuteIcon(const wchar_t* printer, const wchar_t* driver, const wchar_t* model, DWORD trayState);
// Starts program with commandLine (no inherited handles); true when started.
bool Execute(const std::wstring& program, const std::wstring& commandLine);

// 1 when the calling program is the printer driver's companion program: the
// driver setting DepExe names this very executable (letter case aside).
int IsMyTargetPrinter(const wchar_t* printer, int type);

// The printer's TrayIconEnable from the first VELTarget entry of its name
// that has one. 1 when found.
int GetTrayIconInfo(const wchar_t* printer, DWORD* trayState);

// Stale monitoring keys removed, the printer's key made (CreateMonitoringReg)
// and its defaults written (PrSetRegDefaultValue). 1 on success.
int CreateDefaultRegistry(const wchar_t* printer, const wchar_t* driver, const wchar_t* model,
                          const wchar_t* port);
// The printer's VELTarget key with Name, Setting 0 and Timer 10, reused when
// it exists. The length of the key path copied out (kMaxText characters), or -1.
int CreateMonitoringReg(const wchar_t* printer, wchar_t* keyPath, size_t capacity);

// The tray agent program: the general lookup (V_SICN when that file exists,
// else InstallPath + traylet.exe when that exists) and the install-time one
// (V_SICN as it stands). Empty when not found.
std::wstring TrayAgentPath(const wchar_t* driver, const wchar_t* printer);
std::wstring GetIconPath(const wchar_t* driver, const wchar_t* printer);
// The driver setting ModelID; empty when absent.
std::wstring GetModelID(const wchar_t* driver, const wchar_t* printer);

// The text up to its first comma, less one trailing blank or control character.
std::wstring SplitPrinterFriendlyName(const std::wstring& source);
// The spooler's name of the printer (also tried with the part after the last
// backslash); empty when the spooler does not know it.
std::wstring GetRealFriendlyName(const std::wstring& printer);
// 1 when the process runs as a 32-bit process on 64-bit Windows.
int IsWow64();

// Waits, up to three seconds, for the driver's ink order key (HKLM
// "Software\VELMO\<driver> IO_URL") to become readable, directly or through
// the driver access module. True when it is.
bool CheckInkOrderReg(const wchar_t* driver);

// The name of the printer's entry icon dialog mutex: the prefix and the
// printer name with every backslash made a slash (a backslash would make
// the name of a printer connection, "\\server\printer", an invalid object
// name).
std::wstring EntryIconDlgMutexName(const wchar_t* printer);
// Whether an entry icon dialog is open for the printer (its mutex exists).
bool IsEntryIconDlgRunning(const wchar_t* printer);
// The entry icon rule of a status window opening: when the printer's tray
// icon is on but it has no logon entry, the front-end exists and no entry
// icon dialog is open, the front-end is started with /TD to ask the user.
// 1 when it was started.
int KickEntryIconDialog(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model);
