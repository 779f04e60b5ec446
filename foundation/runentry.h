// The tray agent's logon entries: one REG_SZ value per printer below
// HKCU\software\Microsoft\Windows\CurrentVersion\Run, named by the printer
// (the port for a printer known only by its port), whose data starts the
// agent with a command file that stays on disk while the entry exists:
//
//   "C:\...\traylet.exe" /FU "C:\...\Temp\V_S1A.tmp" /EF "HKCU"
//
// The core library writes and removes entries (core/trayreg), the agent
// removes its own when its printer should have no icon. Both only ever
// delete values whose data starts the tray agent, and only command files
// named like the ones the system writes ("V_S*.tmp"): a value or file of the
// same name that belongs to something else stays.
//
//   DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, name, agentPath);
//   DeleteTrayRunValue(name, agentPath);
#pragma once
#include <windows.h>

#include <string>

#include "settings.h"  // kRunKeyPath

// File name of the tray agent; a Run value that starts a program of this
// name (or of the name of the agent path a caller knows) is the agent's.
inline constexpr wchar_t kTrayAgentFileName[] = L"traylet.exe";
// Largest Run value data read back, in bytes (520 characters and a zero).
inline constexpr DWORD kRunValueMaxBytes = 1042;

// The value name of a printer: the printer name, else the port name.
std::wstring RunValueName(const std::wstring& printerName, const std::wstring& portName);

// The program a Run value's data starts: the text between a leading pair of
// double quotes, else the text up to the first " /" (the whole text without
// one), blanks around it removed.
std::wstring RunValueProgram(const std::wstring& data);

// Whether the data starts the tray agent: its program's file name is
// kTrayAgentFileName or the file name of agentPath (letter case aside).
bool StartsTrayAgent(const std::wstring& data, const std::wstring& agentPath = std::wstring());

// The command file a Run value names: after the first "/F" (which also finds
// "/FU"), the text between the next pair of double quotes; empty when none.
std::wstring RunValueCmdFile(const std::wstring& data);

// The data of a value (up to kRunValueMaxBytes); empty when missing or not a string.
std::wstring ReadRunValue(HKEY root, const wchar_t* runKeyPath, const std::wstring& valueName,
                          REGSAM viewFlag = 0);

// Deletes the command file the named Run value gives after "/F", when the
// value starts the tray agent and the file is a command file that exists.
// The value itself stays. True when a file was deleted.
bool DelOldIconRegFile(HKEY root, const wchar_t* runKeyPath, const std::wstring& valueName,
                       const std::wstring& agentPath = std::wstring());

// Deletes the HKCU Run value of that name when its data starts the tray
// agent. True when it was deleted.
bool DeleteTrayRunValue(const std::wstring& valueName, const std::wstring& agentPath = std::wstring());

// Writes the HKCU Run value (REG_SZ, zero included), creating the Run key
// when missing; viewFlag may select a registry view (KEY_WOW64_64KEY).
bool WriteRunValue(const std::wstring& valueName, const std::wstring& data, REGSAM viewFlag = 0);
