// Fixed names, messages and numbers of the tray agent, shared by the agent
// and the programs that talk to it.
#pragma once
#include <windows.h>

// Other processes find a running agent by its class and title.
inline constexpr wchar_t kTrayWindowClass[] = L"TrayIconWClass";
inline constexpr wchar_t kTrayWindowTitle[] = L"Tesk TrayIcon";

// Notification-area callback, and "reload the icon choice" (lParam: the
// sender's icon choice, not used by the receiver).
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 100;
inline constexpr UINT WM_RELOADICON = WM_USER + 200;

// Menu resource of the resource library (its first sub-menu is the pop-up)
// and its fixed commands.
inline constexpr UINT kTrayMenuResource = 801;
inline constexpr UINT kCmdStatus = 900;
inline constexpr UINT kCmdPreferences = 901;
// Driver-defined entries: 920 to 998 in the menu; 999 also reaches OnUniAux.
inline constexpr UINT kCmdDriverFirst = 920;
inline constexpr UINT kCmdDriverLast = 998;
inline constexpr UINT kCmdUniAuxLast = 999;
inline constexpr size_t kDriverEntryCount = kCmdDriverLast - kCmdDriverFirst + 1;  // 79
// From this command on, an entry opens its program with the shell.
inline constexpr UINT kCmdShellFirst = 950;
// Tray icon images 700, 701, 702 of the bitmap library.
inline constexpr UINT kTrayIconFirst = 700;
inline constexpr DWORD kTrayIconCount = 3;

// Timers of the agent window.
inline constexpr UINT_PTR kTimerPrinterCheck = 2;
inline constexpr UINT_PTR kTimerMaskCheck = 4;
inline constexpr UINT kMaskCheckPeriodMs = 3000;

// Message boxes: caption and texts.
inline constexpr wchar_t kMsgCaption[] = L"Tesk";
inline constexpr wchar_t kMsgNoMemory[] = L"Insufficient memory.";
inline constexpr wchar_t kMsgNoFile[] = L"Could not find specified file.";
inline constexpr wchar_t kMsgNoStatusWindow[] = L"\nUnable to open Printer Status window for this printer.";
inline constexpr wchar_t kMsgNoPreferences[] = L"\nUnable to open Monitoring Preferences window for this printer.";
