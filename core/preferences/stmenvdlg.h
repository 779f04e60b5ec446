// The monitoring preferences dialog of one printer (template 100 of the
// driver's resource library): which notifications pop up and whether with
// a sound, whether the printer has a tray icon and which one, and, before
// Windows XP, whether the shared printer is monitored (sharedagent.cpp).
// Everything is stored in the printer's monitoring key on OK; Cancel
// changes nothing.
//
//   CStmEnvDlg dialog;
//   dialog.SetIdentity(printer, driver, port, model, dataFile, resourceDll);
//   if (!dialog.Initialize()) return -1;      // no resource library
//   INT_PTR answer = dialog.DoModal();        // IDOK, IDCANCEL, or -1 no window
//   if (answer == IDOK) ... dialog.GetTrayIconEnable() ...
//
// One dialog per printer across processes (the map file's preferences
// slot): a second one brings the first to the front and closes. Runs on
// the caller's thread; its help goes through HelpSystem() (prefshelp.h).
#pragma once
#include <windows.h>
#include <htmlhelp.h>

#include <string>
#include <vector>

#include "core/preferences/iconpicker.h"
#include "core/preferences/notifyitems.h"
#include "core/preferences/prefsres.h"
#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"

class CStmEnvDlg : public CDialogBase {
 public:
  explicit CStmEnvDlg(int templateId = IDD_STMENV);

  // In slot order.
  virtual BOOL IsInitialized() const { return m_bInitialized ? TRUE : FALSE; }
  virtual int GetTrayIconEnable() const { return static_cast<int>(m_dwTrayIconEnable); }
  // Reads the stored values into the fields (defaults from the model data
  // file written back); FALSE when the monitoring key cannot be opened.
  virtual BOOL GetFromReg();
  // Copies the controls into the fields and stores them; FALSE (nothing
  // stored) when the monitoring key cannot be opened.
  virtual BOOL SetToReg();
  ~CStmEnvDlg() override;
  // Loads the resource library (a message box when it cannot be) and the
  // bitmap library, reads the service name; TRUE when initialised.
  virtual BOOL Initialize();
  // 1: controls to fields; 0: fields to controls.
  virtual void DataExchange(int direction);
  INT_PTR DoModal() override;

  // Null pointers count as empty texts.
  void SetIdentity(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                   const wchar_t* dataFile, const wchar_t* resourceDll);

  // Shared-printer monitoring (sharedagent.cpp).
  // 2 running, 1 not running, 0 state not readable, -1 service not
  // installed, -2 no service manager.
  int ChkSRP();
  // Copies the service program (when installing) and starts it with /IS or
  // /R: 1 started, 254 no source program, 255 any other failure.
  int SetSRP(int install);
  // 1 when the driver setting SAgentType is set.
  int IsEnableSharedCheck();

  // Values as the dialog holds them (for callers after DoModal, and tests).
  DWORD SoundNotifyEnable() const { return m_dwSoundNotifyEnable; }
  DWORD TrayIconSelected() const { return m_dwTrayIconSelected; }
  const std::vector<CNotifyItem>& NotifyItems() const { return m_items; }
  const std::wstring& HelpFile() const { return m_szHelpFile; }
  bool IsDuplicate() const { return m_bDuplicate; }

  // Help topic of each control, zero-terminated pairs as the help systems
  // take them.
  static const DWORD kHelpTopics[];
  static constexpr DWORD kDialogTopic = 0x3000;
  static constexpr wchar_t kHelpWindowType[] = L"StmHH_Context";

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Variant hook: the ink-ordering boxes of CStmEnvDlg2.
  virtual void InitVariantControls() {}

  // Notification list (stmenvlist.cpp).
  void CreateNtfyList();
  void ShowItemState(int index);
  void FlipSelectedItems();
  void RestoreDefaults();
  // Icon and preview.
  void OnTrayIconCheck();
  void UpdatePreview();
  // Help (stmenvhelp.cpp).
  void InitHelp();
  void EndHelp();
  void OnHelpButton();
  BOOL OnHelpInfo(const HELPINFO* info);
  void OnContextMenu(HWND window, POINT screen);
  bool PopUpHelpMenu(POINT screen);
  void ShowTopic(DWORD topic);
  int HelpControlAt(POINT screen) const;
  bool UsesHtmlHelp() const;
  // Shared-printer monitoring (sharedagent.cpp).
  void SharedCheckSetup();
  void SharedCheckOnOK();
  void UpdateService();
  bool IsSharedPrintingAvailable() const;
  void OnSharedCheck();

  void OnNotify(const NMHDR* header, LRESULT* result);
  void OnDestroy();
  std::wstring ResourceText(UINT id) const;
  std::wstring MonitorKeyPath() const { return m_szMonitorKey; }
  // The model's section of the model data file.
  int ModelInt(const wchar_t* key, int defaultValue) const;

  // Identifiers.
  std::wstring m_szPrinterName;
  std::wstring m_szDriverName;
  std::wstring m_szPortName;
  std::wstring m_szModelID;
  std::wstring m_szMonitorKey;
  std::wstring m_szResourceDll;
  std::wstring m_szDataFile;
  std::wstring m_szHelpFile;
  std::wstring m_szServiceName;
  bool m_bServiceNameSet = false;  // STMSRV_INTERNALNAME is configured

  std::vector<CNotifyItem> m_items;
  CScopedGdiObject m_previews[PICKER_ICON_COUNT + 1];  // 500, then 501 + n
  CScopedImageList m_stateImages;
  CIconPicker m_picker;
  CScopedModule m_resources;
  CScopedModule m_bitmapsOwned;
  HINSTANCE m_hBitmaps = nullptr;  // the bitmap library, else the resource library
  CScopedHandle m_mapFile;

  // Flags.
  bool m_bInitialized = false;
  bool m_bSoundUnsupported = false;
  bool m_bSmart = false;
  bool m_bSharedShown = false;
  bool m_bDuplicate = false;
  bool m_bKeyRead = false;  // GetFromReg found the monitoring key

  // Values.
  DWORD m_dwTrayIconEnable = 0;
  DWORD m_dwTrayIconSelected = 0;
  DWORD m_dwSoundNotifyEnable = 0;
  bool m_bSharedWanted = false;
  bool m_bSharedCurrent = false;
  bool m_bSharedEnabled = false;  // IsEnableSharedCheck
  int m_nGeneration = 1;
  DWORD m_dwPlatformId = 0;

  // HTML Help.
  DWORD_PTR m_dwHelpCookie = 0;
  bool m_bHtmlHelpStarted = false;
  HH_WINTYPE m_winType{};
};
