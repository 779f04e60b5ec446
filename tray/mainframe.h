// The tray agent's hidden window and everything attached to it: the map file
// slot that keeps one agent per printer, the notification-area icon and its
// menu, the printer watch timers and the driver-defined menu entries.
//
//   CMainFrame frame(instance);
//   frame.Create();                         // window class and hidden window
//   frame.SetPrinter(printer, port, driver, model, remove, iconInstall);
//   switch (frame.StartUp()) { 1: run the message loop; 0 / -1: end }
//   frame.DestroyWindow();                  // the clean-up, on every path
//
// Everything runs on the thread that created the window, except utility calls
// (CUtyCall), which run on a worker thread of their own.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/scopedwin.h"
#include "tray/traytexts.h"
#include "tray/utycall.h"

// One driver-defined menu entry (commands 920 to 998).
struct ExMenuItem {
  UINT id = 0;  // 0 while the slot holds no entry
  CScopedGdiObject bitmap;
  wchar_t text[260] = {};
};

class CMainFrame {
 public:
  explicit CMainFrame(HINSTANCE instance);
  virtual ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // The shutdown clean-up: timers, map slot, icon, menu, printer check.
  virtual void DestroyWindow();

  // Registers the window class and creates the hidden window.
  bool Create();
  // Copies the printer's names (each must fit 260 characters) and flags.
  bool SetPrinter(const std::wstring& printer, const std::wstring& port, const std::wstring& driver,
                  const std::wstring& model, bool remove, bool iconInstall);

  // 1 run, 0 end quietly, -1 end and remove the printer's registrations.
  int StartUp();
  // 1 when this process is the printer's agent (the window is registered in
  // the map file under the map's lock).
  int DuplicationChk();
  bool LoadRegSet();
  bool LoadResDll(const std::wstring& path);
  void DisableIconReg();

  // Icon and menu (trayicon.cpp, traymenu.cpp).
  bool UpdateTrayIcon(DWORD selection, bool add);
  void AddExMenu(HMENU popup);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  void OnMeasureItem(MEASUREITEMSTRUCT& item);
  void OnTrayNotify(LPARAM message);
  void OnStatus();
  void OnPreferences();
  int StartSTMExe(const std::wstring& program, bool preferences);
  void OnReloadIcon();

  // Printer watch and driver entries (printerwatch.cpp, uniaux.cpp).
  void OnTimer(UINT_PTR id);
  int ChkDelPrn();
  void OnUniAux(UINT id);

  HWND Hwnd() const { return m_hWnd; }
  HMENU PopupMenu() const { return m_hMenu ? GetSubMenu(m_hMenu.Get(), 0) : nullptr; }
  DWORD TrayIconSelected() const { return m_TrayIconSelected; }
  const std::wstring& MonitorKeyPath() const { return m_szRegKey; }
  const ExMenuItem& MenuItem(UINT id) const { return m_menuItems[id - kCmdDriverFirst]; }
  CUtyCall& UtyCall() { return m_UtyCall; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  // The printer name, or the port name for a printer known by its port only.
  const std::wstring& PrinterKey() const { return m_szPrinterName.empty() ? m_szPortName : m_szPrinterName; }
  // A driver setting below the driver's key (subKey empty: the key itself).
  std::wstring DriverSetting(const std::wstring& subKey, const std::wstring& valueName) const;
  std::wstring MenuCommand(UINT id) const;
  UINT InkOrderMenuId() const;
  bool InkOrderServiceReady() const;
  bool IsDriverUpdateMenu(UINT id, const std::wstring& updateName) const;
  bool GetDriverUpdateExeName(std::wstring& name, std::wstring& folder) const;
  void RefreshPortName();
  void StartDriverProgram(const std::wstring& command);
  void ShowMessage(const wchar_t* text) const;
  void ReleaseLibraries();

  HINSTANCE m_hInstance;
  std::array<ExMenuItem, kDriverEntryCount> m_menuItems;
  std::wstring m_szPortName;
  std::wstring m_szModelID;
  std::wstring m_szPrinterName;
  std::wstring m_szDriverName;
  std::wstring m_szRegKey;  // the printer's monitoring key below HKCU
  HWND m_hWnd = nullptr;
  CScopedMenu m_hMenu;
  CScopedHandle m_hMapFile;
  bool m_fRemove = false;
  bool m_fIconInstall = false;
  std::array<CScopedIcon, kTrayIconCount> m_hIcons;
  DWORD m_TrayIconSelected = 0;
  NOTIFYICONDATAW m_nid = {};
  bool m_fIconAdded = false;
  CScopedModule m_hResDll;
  CScopedModule m_hBmpDll;  // loaded separately; the resource library serves otherwise
  HMODULE m_hBitmapSource = nullptr;
  std::wstring m_szResDllPath;
  CUtyCall m_UtyCall;
  std::wstring m_szDataFile;
  UINT_PTR m_nPrnChkTimer = 0;
  UINT m_dwPrnChkTime = 0;  // TrayIconEndTime; 0: no printer check timer
  UINT_PTR m_nMaskTimer = 0;
};
