// CDetail: the status window of one printer. PrStartView builds it on the
// caller's thread and runs it there until it closes; it owns every worker
// that feeds it (status thread, three command channels, progress meter,
// watchdog) and the view set. Workers only post messages; the window turns
// each result into a new status object, decides from ConditionTable which
// dialog type to show (pop-up, detail, progress meter, hidden), refreshes
// the views, plays the status sound and closes itself when the printer is
// normal and nothing prints.
//
//   CDetail detail;
//   SetLiveDetail(&detail);                  // for the watchdog's emergency call
//   int code = detail.DoModal(printer, port, modelId, dataFile, viewType, data, length, resources);
//   SetLiveDetail(nullptr);
//   // code: 2 no window opened or closed by the system; 1 closed with the close button
//
// A second window for the same printer does not open: the first one gets
// the request (foreground, detail, or a print job in a WM_COPYDATA block).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/comm/detailqvstatus.h"
#include "core/comm/qvcmdchnl.h"
#include "core/consumables/inkinfodlg.h"
#include "core/progress/progressmeter.h"
#include "core/status/printerstatus.h"
#include "core/statuswindow/conditiontable.h"
#include "core/statuswindow/dialogbase.h"
#include "core/statuswindow/dialogview.h"
#include "core/statuswindow/jobcontrol.h"
#include "core/statuswindow/progressinfo.h"
#include "core/statuswindow/statussound.h"
#include "core/statuswindow/watchdog.h"
#include "foundation/scopedwin.h"

// Private messages of the status window (the workers' own are declared with
// them: WM_QVSENDREV, WM_PROGRESSIF_STATUS / _WAIT, WM_RESULT_QV...).
inline constexpr UINT WM_USERADDJOB = WM_USER + 5;   // wParam option, lParam job ID
inline constexpr UINT WM_USERDETAIL = WM_USER + 6;

// Call reasons of UpdateStatus.
enum class StatusReason : int { kEmergency = 1, kDeviceId = 2, kStatusChannel = 3, kStatus = 4 };

// Status numbers the window makes itself.
inline constexpr int kStatusSearching = 1000;
inline constexpr int kStatusNoResponse = 16;
inline constexpr int kStatusCommError = 21;
inline constexpr int kStatusCommErrorShown = 22;
inline constexpr int kStatusOffline = 59;

// Timers of the status window.
inline constexpr UINT_PTR kJobHoldTimer = 9;
inline constexpr UINT kJobHoldMs = 1000;
inline constexpr UINT_PTR kWaitTimer = 10;
inline constexpr UINT kWaitTimerMs = 100;
inline constexpr UINT_PTR kCommErrTimer = 11;
inline constexpr UINT_PTR kResetRetryTimer = 12;  // a busy printer's reset once more

// Wait reasons of the progress meter the window handles itself; all others
// the meter clears on its own.
inline constexpr DWORD kWaitCartridgeCheck = 0x1;

// Answers of the cartridge wait dialog.
enum class CartridgeWaitAnswer : int { kNone = 0, kReset = 1, kCancel = 2 };
// The cartridge wait dialog for a job waiting on the cartridge check.
using CartridgeWaitHandler = CartridgeWaitAnswer (*)(HWND owner, const wchar_t* printerName,
                                                   const wchar_t* dataFileName, CProgressMeter& meter);
// Replaces the handler (null: the built-in one, the cartridge check's wait
// window CCsicWaitDialog).
void SetCartridgeWaitHandler(CartridgeWaitHandler handler);

class CDetail : public CDialogBase {
 public:
  CDetail();
  ~CDetail() override;

  // Opens the window and runs it until it closes. 2 when no window opened
  // (driver key missing: message 1223; progress meter not usable; no
  // template), else the code of the loop's end: 1 close button, 2 anything
  // else.
  INT_PTR DoModal(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                  const wchar_t* dataFileName, int viewType, const BYTE* data, DWORD length, HINSTANCE resources);
  using CDialogBase::DoModal;

  // The status pipeline: a new status object for the reason, then the
  // dialog type, the views and the sound.
  void UpdateStatus(StatusReason reason, int result);
  // Stops every worker; safe to call more than once.
  void EndProc();

  // For the status window commands and the tests.
  int DialogType() const { return m_views.DialogType(); }
  const CPrinterStatus* PrinterStatus() const { return m_pPrinterStatus.get(); }
  CProgressMeter& ProgressMeter() { return m_progressMeter; }
  CDialogView& Views() { return m_views; }
  bool AutoClose() const { return m_bAutoClose; }
  // Reset commands sent since the counter was last set back, and whether a
  // busy printer's repeat is waiting for its timer.
  int ResetRetry() const { return m_jobControl.ResetRetry(); }
  bool ResetRepeatPending() const { return m_hResetTimer != 0; }
  // The reset command channel has opened (it opens on its own worker).
  bool ResetChannelOpen() const { return m_pResetCommandChannel && m_pResetCommandChannel->OpenState().handle > 0; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // --- start-up (detail.cpp) ---
  // The earlier window of this printer, when there is one, gets the request.
  void HandOver(HWND earlier);
  bool InitQvapiObject();
  void InitSystemMenu();
  void InitPollingPeriods();
  void InitFlags();
  bool StartWorkers();
  // EndProc, then the loop ends with the code (also after a nested loop
  // took the quit message).
  void CloseWindow(int quitCode);
  // Runs a nested loop (message box, dialog) and passes on a quit that it
  // swallowed.
  template <class F>
  auto RunNested(F&& run) -> decltype(run()) {
    auto result = run();
    // A nested loop that met the end of this window took its quit message.
    if (m_bEnding && m_iQuitCode != 0) EndLoop(m_iQuitCode);
    return result;
  }

  // --- status pipeline (detail_status.cpp) ---
  void StatusProc(StatusReason reason, int result);
  int GetStatus(int result);
  void SetDefStatus();
  // A status object of a number the window chose; false keeps the old one.
  bool SetStatusNumber(int statusNumber);
  // The status number of a communication failure: offline, the error the
  // driver wants shown, or (during the grace period) searching.
  int CommErrorStatus();
  int CheckDialogCondition();
  void SetSoundStatus();
  // Whether the current status is an error for the user, and its sound
  // switch (the monitoring key's Notify switches).
  void ReadErrorSwitches(bool* isError, bool* soundOn) const;
  void ShowQvapiMessages();
  void StopCommErrGrace();
  void OnResultQVDeviceID(int result);
  void OnResultQVStChannel(int result);
  void OnResultQVStatus(int result);
  int EnableGetStatusErr();

  // --- progress (detail_progress.cpp) ---
  void OnProgressIFStatus(WPARAM source, DWORD jobId);
  void ProgressTimer();
  void OnProgressIFWait(DWORD jobId);
  void OnTimer(UINT_PTR id);
  JobPhase CurrentJobPhase();

  // --- other messages (detail_messages.cpp) ---
  INT_PTR OnCopyData(const COPYDATASTRUCT* data);
  void ProcessCopyDataBlock(const BYTE* bytes, size_t size);
  void OnUserDetail();
  void OnClose();
  void OnSize(WPARAM kind);
  void OnMove();
  void PlaceWindow();
  void OnVersionDialog();
  INT_PTR OnCtlColor(HDC dc, HWND control, bool dialog);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnMainButton();

  // --- buttons, job control and command replies (detail_commands.cpp) ---
  void CancelPrintingData(int dialogType);
  // The job reset for the job shown (send = 1 without the checks); 1 queued.
  int SendResetCommand(int send);
  // The print-job host deletes the job shown; it no longer counts as shown.
  void CancelCurrentJob();
  void QueuePrinterCommand(const BYTE* command, int length);
  void OnMainButtonCommand(int buttonType);
  void OnSubButton();
  void OnPrnStopBtn();
  void OnPrnPauseBtn();
  void OnPrnCancelBtn();
  void OnTroubleShootBtn();
  void OnTipBtn();
  void OnHelpBtn();
  void OnSupportBtn();
  void OnFrontEndBtn();
  void OnServiceCall();
  void OnQvSendRev(WPARAM handle, LPARAM result);
  void OnResetRetryTimer();

  // --- ink information (detail_inkinfo.cpp) and ordering (detail_inkorder.cpp) ---
  void OnBuyInk();
  void OnCsicInfoBtn();
  void PrepareInkOrder();
  void ClearInkOrderDisable();
  void PopupInkOrder();
  void PopupInkMonitor();
  bool IsCartridgeDialogOpen() const;
  void SetCartridgeDialogInk(const CPrinterStatus* status);
  void CloseCartridgeDialog();

  const wchar_t* Name() const { return m_bUsePort ? m_szPortName.c_str() : m_szPrinterName.c_str(); }

  int m_iDialogType = STM_DLGTYPE_DETAIL;
  std::wstring m_szPrinterName;
  std::wstring m_szPortName;
  std::wstring m_szModelID;
  std::wstring m_szDataFileName;
  std::wstring m_szDriverName;
  std::wstring m_szMonitorKey;
  bool m_bUsePort = false;
  HINSTANCE m_hResource = nullptr;
  std::vector<BYTE> m_copyData;

  CStatusInfo m_statusInfo;
  std::unique_ptr<CPrinterStatus> m_pPrinterStatus;
  DWORD m_dwStatusChannel = 0;  // channel of the last stored reply
  int m_iLastStatusNo = -1;     // status number at the previous condition check
  CDialogView m_views;
  std::unique_ptr<CDetailQvStatus> m_pQvStatus;
  std::unique_ptr<CQvCmdChnl> m_pCommandChannel;
  std::unique_ptr<CQvCmdChnl> m_pCsicRemainChannel;
  std::unique_ptr<CQvCmdChnl> m_pResetCommandChannel;
  std::unique_ptr<CInkInfoDlg> m_pInkInfoDlg;  // while the cartridge information dialog runs
  CProgressMeter m_progressMeter;
  CJobControl m_jobControl{m_progressMeter};  // holds the reset counter (m_iResetRetry)
  CProgressInfo m_progressInfo;
  CWatchDog m_watchDog;
  std::unique_ptr<CStatusSound> m_pSound;
  CScopedHandle m_hMapFile;
  CScopedIcon m_bigIcon;
  CScopedIcon m_smallIcon;
  CScopedGdiObject m_inkOrderBrush;

  bool m_bPopupStart = false;
  bool m_bAutoClose = false;
  bool m_bSizeMove = false;
  bool m_bEnding = false;
  bool m_bTroubleShooting = false;
  bool m_bDispWaitDlg = false;
  bool m_bUseProgressTimer = false;
  bool m_TimerFlag = false;
  UINT_PTR m_hWaitTimer = 0;
  DWORD m_dwWaitJobId = 0;
  UINT_PTR m_hCommErrTimer = 0;
  UINT_PTR m_hResetTimer = 0;
  bool m_bCommErrEnable = true;
  int m_iLastSound = -1;
  int m_iEnableGetStatusErr = -1;
  bool m_bQvapiErrShown = false;
  bool m_bKeepMapEntry = false;
  DWORD m_dwLastJobId = 0;
  bool m_bJobShown = true;
  bool m_bJobHold = false;
  HWND m_hHelpWnd = nullptr;
  std::wstring m_szSupportAddress;
  int m_iSupportSource = 0;
  int m_iQuitCode = 0;  // the loop's end code once closing started
};

// The window shown in this process (PrStartView sets it around DoModal).
void SetLiveDetail(CDetail* detail);
CDetail* LiveDetail();
// The watchdog's emergency procedure: hands UpdateStatus(1, 0) to the live
// window's thread.
void EmergencyProc();

// Hooks for the tests of the status window; the product never calls them.
namespace detail_testing {
// The watchdog period of status windows opened from now on; 0 restores
// the normal 45 seconds.
void SetWatchDogPeriod(unsigned seconds);
}  // namespace detail_testing
