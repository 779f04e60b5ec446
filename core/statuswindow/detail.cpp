// CDetail: opening, start-up, dispatch and ending of the status window.
#include "core/statuswindow/detail.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <utility>

#include "core/comm/qvapi.h"
#include "core/statuswindow/copydatarequest.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/supportaddress.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/machinekey.h"
#include "foundation/mapfile.h"
#include "foundation/monitorkey.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"

namespace {

// Process-wide pointer to the running CDetail, set and read through SetLiveDetail and LiveDetail;
// atomic, so any thread can read it without a lock.
std::atomic<CDetail*> g_liveDetail{nullptr};
// Zero means no override, and OnInitDialog then uses CWatchDog::kStatusWindowPeriodSecond; only
// detail_testing::SetWatchDogPeriod stores another value.
std::atomic<unsigned> g_watchDogPeriod{0};

// Channel candidates of the command channels.
constexpr DWORD kCommandCandidates[] = {0x10000005, 0};
// Each candidate list ends in 0. The command channels try only the local status channel, while the
// reset channel tries channel 4 first. StartWorkers passes sizeof, the byte count including that
// terminating 0.
constexpr DWORD kResetCandidates[] = {4, 0x10000005, 0};
constexpr wchar_t kNetworkPeriodDefault[] = L"30";
constexpr COLORREF kInkOrderTextColour = RGB(255, 204, 0);
// Wait for a busy earlier window to take a hand-over block.
constexpr UINT kHandOverTimeoutMs = 10000;

// Returns 0 and shows nothing when the text string is missing; otherwise returns MessageBoxW's
// result. A missing caption still shows the box, with an empty caption.
int MessageBoxFromResources(HWND owner, HINSTANCE resources, UINT textId, UINT captionId, UINT style) {
  const std::wstring text = LoadResourceString(resources, textId);
  const std::wstring caption = LoadResourceString(resources, captionId);
  if (text.empty()) return 0;  // a driver without the text shows nothing
  return MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

// A polling period as the driver writes it ("5,10": the number before the
// first comma), 0 when it is not a number.
int PeriodValue(const std::wstring& text) { return static_cast<int>(wcstol(text.c_str(), nullptr, 10)); }

}  // namespace

namespace detail_testing {
void SetWatchDogPeriod(unsigned seconds) { g_watchDogPeriod.store(seconds); }
}  // namespace detail_testing

void SetLiveDetail(CDetail* detail) { g_liveDetail.store(detail); }
CDetail* LiveDetail() { return g_liveDetail.load(); }
// This is the callback handed to m_watchDog.Wakeup in OnInitDialog.
void EmergencyProc() { WatchDogPostEmergency(); }

CDetail::CDetail() : CDialogBase(nullptr, nullptr, IDD_STATUS_WINDOW) {
  // This default period lasts only until OnInitDialog sets the status-window period.
  m_watchDog.SetPeriodSecond(CWatchDog::kDefaultPeriodSecond);
}

CDetail::~CDetail() {
  // A window that never opened, or a loop left from outside, still owns its
  // workers.
  EndProc();
}

INT_PTR CDetail::DoModal(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                         const wchar_t* dataFileName, int viewType, const BYTE* data, DWORD length,
                         HINSTANCE resources) {
  CTraceScope trace(L"CDetail::DoModal");
  m_iDialogType = viewType;
  // Only a progress start keeps its hand-over block, and only when the block has at least the
  // four-byte size field that HandOver copies out.
  if (viewType == STM_DLGTYPE_PROGRESS && data != nullptr && length >= 4) m_copyData.assign(data, data + length);
  m_szPrinterName = printerName != nullptr ? printerName : L"";
  m_szPortName = portName != nullptr ? portName : L"";
  m_szModelID = modelId != nullptr ? modelId : L"";
  m_szDataFileName = dataFileName != nullptr ? dataFileName : L"";
  m_hResource = resources;
  // An empty printer name switches the window to work by port, and InitQvapiObject then opens
  // every channel with the port kind.
  m_bUsePort = m_szPrinterName.empty();
  m_szDriverName = BaseInfo().m_szDriverName;
  trace.Write(L"Printer : %ls, Port : %ls, Type : %d\n", m_szPrinterName.c_str(), m_szPortName.c_str(), viewType);

  m_szMonitorKey = BaseInfo().m_szMonitorKey;
  // The monitor key from BaseInfo wins; otherwise it is looked up from the printer or port. When
  // it is not found it stays empty, and InitPollingPeriods then skips writing the Timer value.
  if (m_szMonitorKey.empty()) {
    wchar_t path[kMaxText] = {};
    if (GetTargetPrnKey(Name(), m_bUsePort, path, kMaxText) == kTargetFound) m_szMonitorKey = path;
  }
  // Without the driver's registry key, a warning box is shown and 2 is returned before any dialog
  // is created.
  if (BaseInfo().m_szDriverRegKey[0] == L'\0') {
    MessageBoxFromResources(nullptr, resources, IDS_DRIVER_KEY_MISSING, IDS_STATUS_CAPTION, MB_OK | MB_ICONWARNING);
    return 2;
  }
  if (m_progressMeter.Initialize(m_szPrinterName.c_str(), m_szPortName.c_str()) == -1) {
    trace.Write(L"Error : progress meter\n");
    return 2;
  }
  m_views.RegisterControlClasses(resources);
  SetTemplate(resources, IDD_STATUS_WINDOW);
  const INT_PTR code = Run();
  // Whatever ended the loop, nothing may keep running behind it.
  EndProc();
  trace.Write(L"DoModal end : %d\n", static_cast<int>(code));
  // A negative loop result is reported as 2, the same code as the early failure exits.
  return code < 0 ? 2 : code;
}

BOOL CDetail::OnInitDialog() {
  CTraceScope trace(L"CDetail::OnInitDialog");
  HWND hwnd = Hwnd();

  // 1. One status window per printer.
  HWND earlier = nullptr;
  // A result of 2 means the map file failed and 1 means an earlier window for this printer exists;
  // any other result lets this window go on.
  const int check = MultiExecuteCheck(m_szPrinterName.c_str(), m_szPortName.c_str(), kMapStatusWindow, hwnd,
                                      &earlier, m_hMapFile.Receive());
  if (check == 2) {
    trace.Write(L"Error : map file\n");
    RunNested([&] {
      return MessageBoxFromResources(hwnd, m_hResource, IDS_MAP_FAILURE, IDS_STATUS_CAPTION, MB_OK | MB_ICONSTOP);
    });
    CloseWindow(2);
    return TRUE;
  }
  if (check == 1) {
    if (earlier != nullptr) {
      HandOver(earlier);
      // After a hand-over, the map entry belongs to the earlier window, so EndProc must not
      // release it.
      m_bKeepMapEntry = true;
    }
    // This window closes after a duplicate check whether or not the earlier window's handle was
    // found.
    CloseWindow(2);
    return TRUE;
  }

  // 2., 3. Workers and the watchdog.
  if (!InitQvapiObject()) {
    CloseWindow(2);
    return TRUE;
  }
  m_bEnding = false;
  m_bTroubleShooting = false;
  // The watchdog window and counter are reset before Wakeup, so a window that opens again starts a
  // fresh period.
  SetWatchDogWindow(hwnd);
  m_watchDog.ResetCounter();
  const unsigned period = g_watchDogPeriod.load();
  m_watchDog.SetPeriodSecond(period != 0 ? period : CWatchDog::kStatusWindowPeriodSecond);
  m_watchDog.Wakeup(Name(), &EmergencyProc);

  // 4. to 6. Sound, system menu, icons, caption.
  m_pSound = CStatusSound::Create(m_szDriverName, m_szModelID, m_szPrinterName, m_hResource);
  InitSystemMenu();
  wchar_t caption[256] = {};
  GetWindowTextW(hwnd, caption, 256);
  // The printer or port name is appended to the template's caption after " : ".
  SetWindowTextW(hwnd, (std::wstring(caption) + L" : " + Name()).c_str());

  // 7. Status table, progress meter, views.
  m_statusInfo.Initialize(m_szDataFileName.c_str());
  m_progressMeter.SetNotifyWindow(hwnd);
  // The auto-clear mask has every bit set except kWaitCartridgeCheck.
  m_progressMeter.SetAutoClearMask(~0ull & ~static_cast<ULONGLONG>(kWaitCartridgeCheck));
  CViewInitData init;
  init.dataFile = m_szDataFileName;
  init.modelId = m_szModelID;
  init.printerName = m_szPrinterName;
  init.portName = m_szPortName;
  init.monitorKey = m_szMonitorKey;
  init.bitmapLibrary = BaseInfo().m_hBitmapInstance;
  if (!m_views.Initialize(hwnd, m_hResource, init)) {
    trace.Write(L"Error : views\n");
    CloseWindow(2);
    return TRUE;
  }

  // 8. The first status.
  m_dwStatusChannel = CQvApiChannel::EnumStatusChannel(0);
  // The start type is settled before the views are set. A pop-up start shows the default status
  // and turns into detail with auto-close. A progress start begins with searching, replays any
  // hand-over block and runs hidden. Every other type opens in detail without auto-close.
  switch (m_iDialogType) {
    case STM_DLGTYPE_POPUP:
      m_bPopupStart = m_bAutoClose = true;
      SetDefStatus();
      m_iDialogType = STM_DLGTYPE_DETAIL;
      break;
    case STM_DLGTYPE_PROGRESS:
    case STM_DLGTYPE_HIDEPROGRESS:
      m_bPopupStart = m_bAutoClose = true;
      SetStatusNumber(kStatusSearching);
      if (!m_copyData.empty()) ProcessCopyDataBlock(m_copyData.data(), m_copyData.size());
      m_iDialogType = STM_DLGTYPE_HIDEPROGRESS;
      break;
    default:
      m_bPopupStart = m_bAutoClose = false;
      SetStatusNumber(kStatusSearching);
      m_iDialogType = STM_DLGTYPE_DETAIL;
      break;
  }

  // 9., 10. Flags, the first view, the place.
  InitFlags();
  // The window stays hidden while the first view is filled and placed; ShowForType then decides
  // whether it appears.
  ShowWindow(hwnd, SW_HIDE);
  m_views.SetViewStatus(m_pPrinterStatus.get(), m_progressInfo);
  SetSoundStatus();
  m_views.ChangeDialogType(m_iDialogType);
  PlaceWindow();
  m_views.ShowForType();

  // 11. to 13.
  InitPollingPeriods();
  const DWORD grace = ModelSettings().m_dwCommErrDisableTime;
  // Only a detail start with a non-zero grace time holds back communication errors until
  // kCommErrTimer fires. SetTimer counts milliseconds, so a value of 5000 means five seconds.
  if (m_iDialogType == STM_DLGTYPE_DETAIL && grace != 0) {
    m_bCommErrEnable = false;
    m_hCommErrTimer = SetTimer(hwnd, kCommErrTimer, grace, nullptr);
  } else {
    m_bCommErrEnable = true;
  }
  PrepareInkOrder();
  m_bDispWaitDlg = false;

  // 14., 15.
  if (!StartWorkers()) {
    CloseWindow(2);
    return TRUE;
  }
  m_inkOrderBrush.Reset(CreateSolidBrush(kInkOrderTextColour));
  return TRUE;
}

void CDetail::HandOver(HWND earlier) {
  CTraceScope trace(L"CDetail::HandOver");
  trace.Write(L"Type %d to %p\n", m_iDialogType, static_cast<void*>(earlier));
  switch (m_iDialogType) {
    // A pop-up start only raises the earlier window, while a detail start also asks it for its
    // detail view.
    case STM_DLGTYPE_POPUP:
      SetForegroundWindow(earlier);
      break;
    case STM_DLGTYPE_DETAIL:
      SetForegroundWindow(earlier);
      PostMessageW(earlier, WM_USERDETAIL, 0, 0);
      break;
    // A block is forwarded only if one was kept at start-up.
    case STM_DLGTYPE_PROGRESS: {
      if (m_copyData.empty()) break;
      // The block says how long it is; never more than what was handed in.
      DWORD size = 0;
      memcpy(&size, m_copyData.data(), sizeof size);
      // The size comes from the block's first four bytes but is clamped to the bytes kept. For
      // example, a size field of 200 with 64 bytes kept sends 64.
      COPYDATASTRUCT block{0, std::min<DWORD>(size, static_cast<DWORD>(m_copyData.size())), m_copyData.data()};
      DWORD_PTR answer = 0;
      // SMTO_ABORTIFHUNG and the ten-second limit stop a hung earlier window from holding up this
      // start; the answer is ignored.
      SendMessageTimeoutW(earlier, WM_COPYDATA, reinterpret_cast<WPARAM>(Hwnd()),
                          reinterpret_cast<LPARAM>(&block), SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &answer);
      break;
    }
    default:
      break;
  }
}

// All four channel objects use the same name kind, but only the status object's Initialize result
// decides success. Job control shares the reset channel by raw pointer, and EndProc clears that
// pointer before destroying the channel.
bool CDetail::InitQvapiObject() {
  const int kind = m_bUsePort ? qvapi::kNamePort : qvapi::kNamePrinter;
  m_pQvStatus = std::make_unique<CDetailQvStatus>(kind, Name());
  m_pCommandChannel = std::make_unique<CQvCmdChnl>(kind, Name());
  m_pCsicRemainChannel = std::make_unique<CQvCmdChnl>(kind, Name());
  m_pResetCommandChannel = std::make_unique<CQvCmdChnl>(kind, Name());
  m_jobControl.SetNames(m_szPrinterName, m_szPortName);
  m_jobControl.SetResetChannel(m_pResetCommandChannel.get());
  return m_pQvStatus->Initialize(m_szPrinterName.c_str(), m_szPortName.c_str(), m_szModelID.c_str(), Name()) !=
         FALSE;
}

void CDetail::InitSystemMenu() {
  HWND hwnd = Hwnd();
  // The version item is added only when its string exists. Size and maximize are removed because
  // the window's size follows the views, as WM_MOVING enforces.
  if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
    const std::wstring version = LoadResourceString(m_hResource, IDS_VERSION_MENU);
    if (!version.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_VERSION, version.c_str());
    }
    RemoveMenu(menu, SC_SIZE, MF_BYCOMMAND);
    RemoveMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  }
  // The bitmap library's icon, else the resource library's (as the views
  // take their pictures).
  auto load = [&](int cx, int cy) {
    for (HMODULE module : {static_cast<HMODULE>(BaseInfo().m_hBitmapInstance), static_cast<HMODULE>(m_hResource)}) {
      if (module == nullptr) continue;
      if (HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(IDI_STATUS_WINDOW), IMAGE_ICON, cx, cy, 0))
        return static_cast<HICON>(icon);
    }
    return static_cast<HICON>(nullptr);
  };
  m_bigIcon.Reset(load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
  m_smallIcon.Reset(load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
  if (m_bigIcon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.Get()));
  if (m_smallIcon) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.Get()));
}

void CDetail::InitFlags() {
  const CSupportAddress support = FindSupportAddress(m_szDriverName);
  m_szSupportAddress = support.address;
  m_iSupportSource = static_cast<int>(support.source);
  CMachineKey inkOrder;
  const bool inkOrderAvailable = inkOrder.Open(InkOrderKeyPath(m_szDriverName).c_str());
  // The support flag is set for any support source except kNone, and ink ordering counts as
  // available when its machine key opens.
  m_views.SetFlags(support.source != SupportSource::kNone, m_statusInfo.HasHtmHandler(), inkOrderAvailable);
}

void CDetail::InitPollingPeriods() {
  // The local period falls back to the resource string, and the network period falls back to "30".
  std::wstring local = GetDriverString(L"LocalMonitoringTimer", m_szDriverName, m_szPrinterName);
  if (local.empty()) local = LoadResourceString(m_hResource, IDS_MONITORING_TIMER);
  std::wstring network = GetDriverString(L"NetworkMonitoringTimer", m_szDriverName, m_szPrinterName);
  if (network.empty()) network = kNetworkPeriodDefault;
  // wcstol stops at the first non-digit, so "5,10" gives 5; text that is not a number gives 0.
  const int localSeconds = PeriodValue(local);
  const int networkSeconds = PeriodValue(network);
  // Timer is written only when a monitor key is known and opens for writing, and it is written
  // even when the value is 0.
  if (!m_szMonitorKey.empty()) {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str(), KEY_SET_VALUE)) {
      key.WriteDword(L"Timer", static_cast<DWORD>(localSeconds));
    }
  }
  // A period of 0 or less leaves the status object's interval as it was.
  if (localSeconds > 0) m_pQvStatus->SetLocalInterval(localSeconds);
  if (networkSeconds > 0) m_pQvStatus->SetNetworkInterval(networkSeconds);
}

bool CDetail::StartWorkers() {
  HWND hwnd = Hwnd();
  if (!m_pQvStatus->StartStatusThread(hwnd, nullptr, nullptr)) return false;
  // The status thread starts first. The && chain stops at the first command channel that fails,
  // and EndProc later tears down whichever channel objects exist.
  return m_pCommandChannel->StartBlockingThread(hwnd, kCommandCandidates, sizeof kCommandCandidates) &&
         m_pCsicRemainChannel->StartBlockingThread(hwnd, kCommandCandidates, sizeof kCommandCandidates) &&
         m_pResetCommandChannel->StartBlockingThread(hwnd, kResetCandidates, sizeof kResetCandidates);
}

void CDetail::CloseWindow(int quitCode) {
  EndProc();
  // EndProc runs before EndLoop, so workers, timers and the map entry are gone before the loop
  // returns the code.
  m_iQuitCode = quitCode;
  EndLoop(quitCode);
}

void CDetail::EndProc() {
  CTraceScope trace(L"CDetail::EndProc");
  // m_bEnding is set first, so status replies and watchdog emergencies that arrive during teardown
  // are ignored. Each later step is guarded by a null check or a reset, so a second call from
  // DoModal or the destructor finds nothing left to release.
  m_bEnding = true;
  // 1.
  m_watchDog.Shutdown();
  // The global watchdog window is cleared only while it still points at this window.
  if (WatchDogWindow() == Hwnd()) SetWatchDogWindow(nullptr);
  m_views.Stop();
  CloseCartridgeDialog();
  if (Hwnd() != nullptr) ShowWindow(Hwnd(), SW_HIDE);
  // 2.
  if (m_hMapFile) {
    // The map entry is released unless this window handed over to an earlier one.
    if (!m_bKeepMapEntry) ReleaseMapPrinter(m_hMapFile.Get(), m_szPrinterName.c_str(), m_szPortName.c_str(),
                                            kMapStatusWindow);
    m_hMapFile.Reset();
  }
  // 3.
  m_pSound.reset();
  // 4.
  if (m_pQvStatus) {
    // The status thread is ended before its channel is closed and the object is freed.
    m_pQvStatus->EndStatusThread(TRUE);
    m_pQvStatus->CloseChannel();
    m_pQvStatus.reset();
  }
  // 5.
  if (Hwnd() != nullptr) {
    KillTimer(Hwnd(), kJobHoldTimer);
    KillTimer(Hwnd(), kWaitTimer);
    KillTimer(Hwnd(), kCommErrTimer);
    KillTimer(Hwnd(), kResetRetryTimer);
  }
  // The stored timer ids are zeroed once all four timers are killed.
  m_hWaitTimer = m_hCommErrTimer = m_hResetTimer = 0;
  m_bUseProgressTimer = false;
  m_pPrinterStatus.reset();
  // 6.
  m_jobControl.SetResetChannel(nullptr);
  for (std::unique_ptr<CQvCmdChnl>* channel : {&m_pCommandChannel, &m_pCsicRemainChannel, &m_pResetCommandChannel}) {
    if (!*channel) continue;
    (*channel)->EndBlockingThread(1);
    (*channel)->CloseChannel();
    channel->reset();
  }
}

INT_PTR CDetail::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_USERADDJOB:
      // wParam carries the option and lParam the job id, while AddPMJob takes the id first.
      m_progressMeter.AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
      return TRUE;
    case WM_USERDETAIL:
      OnUserDetail();
      return TRUE;
    case WM_QVSENDREV:
      if (!m_bEnding) OnQvSendRev(wParam, lParam);
      return TRUE;
    case WM_PROGRESSIF_STATUS:
      OnProgressIFStatus(wParam, static_cast<DWORD>(lParam));
      return TRUE;
    case WM_PROGRESSIF_WAIT:
      OnProgressIFWait(static_cast<DWORD>(lParam));
      return TRUE;
    case WM_RESULT_QVDEVICEID:
      OnResultQVDeviceID(static_cast<int>(wParam));
      return TRUE;
    case WM_RESULT_QVSTCHANNEL:
      OnResultQVStChannel(static_cast<int>(wParam));
      return TRUE;
    case WM_RESULT_QVSTATUS:
      OnResultQVStatus(static_cast<int>(wParam));
      return TRUE;
    case WM_WATCHDOG_EMERGENCY:
      if (!m_bEnding) UpdateStatus(StatusReason::kEmergency, 0);
      return TRUE;
    case WM_COPYDATA:
      // The WM_COPYDATA answer goes through DWLP_MSGRESULT, because a dialog procedure's return
      // value only says the message was handled.
      SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)));
      return TRUE;
    case WM_TIMER:
      OnTimer(wParam);
      return TRUE;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return TRUE;
    case WM_CLOSE:
      OnClose();
      return TRUE;
    case WM_SIZE:
      OnSize(wParam);
      return FALSE;
    case WM_MOVE:
      OnMove();
      return FALSE;
    case WM_MOVING:
      // The drag rectangle is held to the views' width and height, so moving the window never
      // resizes it.
      if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
        rect->right = rect->left + m_views.Width();
        rect->bottom = rect->top + m_views.Height();
      }
      SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENTERSIZEMOVE:
      m_bSizeMove = true;
      return FALSE;
    case WM_EXITSIZEMOVE:
      m_bSizeMove = false;
      return FALSE;
    case WM_WINDOWPOSCHANGING:
      // While the views show the hidden-progress type, any attempt to show the window becomes a
      // hide.
      if (m_views.DialogType() == STM_DLGTYPE_HIDEPROGRESS) {
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam); pos && (pos->flags & SWP_SHOWWINDOW)) {
          pos->flags = (pos->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
        }
      }
      return FALSE;
    case WM_ENDSESSION:
      // Only an ending session: a cancelled one leaves the window at work.
      if (wParam) {
        m_progressMeter.Destroy();
        EndProc();
      }
      return FALSE;
    case WM_POWERBROADCAST:
      // On suspend the meter is destroyed and the window closes with code 2; every power broadcast
      // is answered TRUE.
      if (wParam == PBT_APMSUSPEND) {
        m_progressMeter.Destroy();
        CloseWindow(2);
      }
      SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DRAWITEM:
      return m_views.DrawItem(wParam, lParam) ? TRUE : FALSE;
    case WM_QUERYNEWPALETTE:
      InvalidateRect(Hwnd(), nullptr, TRUE);
      SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_CTLCOLORDLG:
      return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true);
    case WM_CTLCOLORSTATIC:
      return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false);
    case WM_SYSCOMMAND:
      // The low four bits of system command codes belong to the system, so they are masked off
      // before comparing with IDM_VERSION.
      if ((wParam & 0xFFF0) == IDM_VERSION) {
        OnVersionDialog();
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
