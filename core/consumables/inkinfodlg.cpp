/*
 * Runs the cartridge information dialog and fills its two columns, black then colour, from the
 * printer's chip replies. DoModal resets the per-run state and runs the loop. OnInitDialog creates
 * the command channel and starts a worker that selects and opens it, then posts
 * WM_CSIC_CHANNEL_READY. OnChannelReady starts the channel's sender thread and requests cartridge
 * 0. Each WM_QVSENDREV reply for the awaited index is parsed into m_records and shown, then the
 * next request follows, with m_iState moving idle, waiting, handled. m_bPreparing and
 * m_bClosePending let a close that arrives during preparation finish once the worker has reported.
 */
#include "core/consumables/inkinfodlg.h"

#include <cwchar>
#include <iterator>

#include "core/consumables/csicentry.h"
#include "core/consumables/inkinfores.h"
#include "foundation/baseinfo.h"
#include "foundation/checkedformat.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

namespace {

struct InkIconRow {
  uint16_t code;
  int icon;
};

// Searched linearly, first matching row wins. Several ink codes share one icon.
constexpr InkIconRow InkIconTable[] = {
    {1, 779},     {3, 779},     {11, 779},    {0x1101, 779}, {0x1140, 779}, {0x3202, 779}, {0xB101, 779},
    {10, 780},    {0xA140, 780}, {4, 782},    {0x4304, 782}, {6, 783},      {0x6210, 783}, {7, 784},
    {0x7320, 784}, {5, 785},    {0x5408, 785}, {9, 786},     {12, 787},     {13, 788},     {14, 789},
    {15, 790},
};

struct ColumnControls {
  int date, name, type, maker, icon;
};
// Row 0 is black and row 1 is colour, indexed by the same cartridge index as m_records and the
// requests.
constexpr ColumnControls kColumns[kChipCartridgeCount] = {
    {IDC_CSIC_DATE_BLACK, IDC_CSIC_NAME_BLACK, IDC_CSIC_TYPE_BLACK, IDC_CSIC_MAKER_BLACK, IDC_CSIC_ICON_BLACK},
    {IDC_CSIC_DATE_COLOR, IDC_CSIC_NAME_COLOR, IDC_CSIC_TYPE_COLOR, IDC_CSIC_MAKER_COLOR, IDC_CSIC_ICON_COLOR},
};

// The request goes to the local command channel, or to the network channel
// of a printer that takes SNMP-framed commands.
constexpr DWORD kLocalCsicChannel = qvcmd::kLocalChannel;  // 0x10000005
constexpr DWORD kNetworkCsicChannel = qvcmd::kNetworkChannel;
constexpr WORD kCsicModeMask = 3;
// Period of the channel's sender thread for the dialog.
constexpr DWORD kCsicThreadPeriodMs = 500;

// Keys BLACK00..BLACK99 and COLOR00..COLOR99: two digits.
constexpr int kMaxCsicKeys = 100;

// The bytes as text for the log: printable ASCII as it is, the rest as '.'.
std::wstring PrintableReply(const std::vector<BYTE>& reply) {
  std::wstring text;
  // For example, the bytes 'O', 'K', 0x00 log as "OK.".
  for (BYTE b : reply) text += (b >= 0x20 && b < 0x7F) ? static_cast<wchar_t>(b) : L'.';
  return text;
}

// The maker text as the chip holds it: one character per byte.
std::wstring WidenBytes(const std::string& bytes) {
  std::wstring text;
  // No code-page conversion: each byte keeps its value, so 0xE9 becomes U+00E9.
  for (unsigned char c : bytes) text += static_cast<wchar_t>(c);
  return text;
}

}  // namespace

// 0 means "no icon"; SetInkIcon skips such a column.
int InkIconFor(uint16_t inkId) {
  for (const InkIconRow& row : InkIconTable) {
    if (row.code == inkId) return row.icon;
  }
  return 0;
}

// Takes both libraries from the process-wide printer record at construction time.
CInkInfoDlg::CInkInfoDlg(HWND owner)
    : CInkInfoDlg(owner, BaseInfo().m_hResourceInstance, BaseInfo().m_hBitmapInstance) {}

CInkInfoDlg::CInkInfoDlg(HWND owner, HINSTANCE resources, HINSTANCE bitmaps)
    : CDialogBase(owner, resources, IDD_INK_INFO), m_hResources(resources), m_hBitmaps(bitmaps) {}

CInkInfoDlg::~CInkInfoDlg() { ReleaseChannel(); }

// Every per-run field is reset and any channel from an earlier run is released first, so one
// object can run the dialog more than once.
INT_PTR CInkInfoDlg::DoModal(const wchar_t* dataFile, const wchar_t* printerName, const uint16_t* inkCodes) {
  CTraceScope trace(L"CInkInfoDlg::DoModal");
  m_szDataFile = dataFile != nullptr ? dataFile : L"";
  m_szPrinterName = printerName != nullptr ? printerName : L"";
  m_bHasInkCodes = inkCodes != nullptr;
  if (m_bHasInkCodes) {
    m_inkCodes[0] = inkCodes[0];
    m_inkCodes[1] = inkCodes[1];
  }
  m_iState = kIdle;
  m_iIndex = 0;
  m_bIconsSet = false;
  m_bPreparing = false;
  m_bClosePending = false;
  for (CartridgeChipRecord& record : m_records) record = CartridgeChipRecord();
  ReleaseChannel();

  // IsModal answers 1 only between these two assignments.
  m_bModal = true;
  const INT_PTR code = CDialogBase::DoModal();
  m_bModal = false;
  // However the loop ended (Close, or a quit meant for the window below),
  // nothing of the request outlives the dialog.
  ReleaseChannel();
  m_iState = kIdle;
  trace.Write(L"Result : %d\n", static_cast<int>(code));
  return code;
}

// The fields start empty and visible, so a column with no data later shows only placeholders. The
// icons are set before any channel work.
BOOL CInkInfoDlg::OnInitDialog() {
  CTraceScope trace(L"CInkInfoDlg::OnInitDialog");
  for (const ColumnControls& column : kColumns) {
    for (int id : {column.date, column.name, column.type, column.maker}) {
      SetField(id, std::wstring());
      ShowWindow(GetDlgItem(Hwnd(), id), SW_SHOW);
    }
  }
  ShowWindow(Hwnd(), SW_SHOW);
  SetInkIcon(m_bHasInkCodes ? m_inkCodes : nullptr);

  // Created even for an empty name, then dropped below. Without a channel the dialog still opens,
  // with all placeholders.
  m_pChannel = std::make_unique<CQvCmdChnl>(qvapi::kNamePrinter, m_szPrinterName.c_str());
  if (m_szPrinterName.empty() || !m_pChannel->IsEnabled()) {
    trace.Write(L"No command channel for \"%s\"\n", m_szPrinterName.c_str());
    m_pChannel.reset();
    ShowAllPlaceholders();
    return TRUE;
  }
  // The worker gets raw copies of the channel and window handle. ReleaseChannel stops the worker
  // before resetting m_pChannel, so the channel outlives the worker.
  CQvCmdChnl* channel = m_pChannel.get();
  const HWND hwnd = Hwnd();
  // The worker always reports, also after a stop: a close asked meanwhile
  // waits for that report instead of for the worker.
  m_bPreparing = m_channelWorker.Start([channel, hwnd](CWorkerRun& run) {
    const bool ready = PrepareChannel(*channel, run);
    PostMessageW(hwnd, WM_CSIC_CHANNEL_READY, ready ? 1 : 0, 0);
  });
  // When the worker never starts, no report will come and m_bPreparing stays false, so a close
  // ends the dialog at once.
  if (!m_bPreparing) {
    trace.Write(L"Error : channel worker not started\n");
    ShowAllPlaceholders();
  }
  return TRUE;
}

bool CInkInfoDlg::PrepareChannel(CQvCmdChnl& channel, const CWorkerRun& run) {
  CTraceScope trace(L"CInkInfoDlg::PrepareChannel");
  // The network channel is tried first; 1 from SelectChannel means it was chosen. Only when it is
  // not chosen does the local channel get tried.
  if (channel.SelectChannel(kNetworkCsicChannel, kCsicModeMask) == 1) {
    const int handle = channel.OpenChannel();
    if (handle <= 0) {
      trace.Write(L"OpenChannel 0x%X : %d\n", static_cast<unsigned>(kNetworkCsicChannel), handle);
      return false;
    }
    if (run.IsStopRequested()) return false;
    // Only the SNMP-framed network form answers the request.
    const int type = channel.CheckPrintServer();
    trace.Write(L"Print Server Type : %d\n", type);
    return type == qvcmd::kServerSnmpFramed;
  }
  if (channel.SelectChannel(kLocalCsicChannel, kCsicModeMask) != 1) {
    trace.Write(L"No channel 0x%X\n", static_cast<unsigned>(kLocalCsicChannel));
    return false;
  }
  const int handle = channel.OpenChannel();
  trace.Write(L"OpenChannel 0x%X : %d\n", static_cast<unsigned>(kLocalCsicChannel), handle);
  return handle > 0;
}

void CInkInfoDlg::OnChannelReady(bool ready) {
  CTraceScope trace(L"CInkInfoDlg::OnChannelReady");
  m_bPreparing = false;
  // Joined before anything else, so the worker has ended before this thread touches the channel
  // again.
  m_channelWorker.Join(INFINITE);  // the worker posted as its last act
  // A close that came during preparation finishes now. m_bPreparing is already false, so OnClose
  // takes its ending path.
  if (m_bClosePending) {
    OnClose();
    return;
  }
  // The sender thread is tied to this window, which is how replies arrive as WM_QVSENDREV.
  if (!ready || !m_pChannel || m_pChannel->StartBlockingThread(Hwnd(), nullptr, 0, kCsicThreadPeriodMs) != 1) {
    trace.Write(L"The printer cannot be asked\n");
    ShowAllPlaceholders();
    return;
  }
  m_iIndex = 0;
  if (SendRequest()) {
    m_iState = kWaiting;
  } else {
    ShowAllPlaceholders();
  }
}

bool CInkInfoDlg::SendRequest() {
  // m_iIndex 0 asks for the black cartridge and 1 for the colour one.
  return m_pChannel && m_pChannel->SendCartridgeInfoCommand(m_iIndex) == 1;
}

void CInkInfoDlg::OnQvSendRev(WPARAM handle, LPARAM result) {
  CTraceScope trace(L"CInkInfoDlg::OnQvSendRev");
  if (!m_pChannel) return;
  const int own = m_pChannel->GetChannelHandle();
  // Replies for another channel are ignored; handle 0 is accepted as this dialog's.
  if (static_cast<int>(handle) != own && handle != 0) return;
  // After both cartridges, late messages only keep the state at handled.
  if (m_iIndex > 1) {
    m_iState = kHandled;
    return;
  }
  // A reply that was not being awaited, in the idle or handled state, changes nothing.
  if (m_iState != kWaiting) return;

  CQvSendReply record;
  const bool taken = m_pChannel->GetSendReply(record) == 1;
  if (taken) m_pChannel->RemoveSendReply();
  // For example, a taken reply with result 5 and 40 bytes gives 40. A taken reply with result -3
  // gives -3. With nothing taken, lParam -2 gives -2 and lParam 7 gives 0, so only a taken reply
  // is ever analysed.
  const int length = taken ? (record.result > 0 ? static_cast<int>(record.reply.size()) : record.result)
                           : static_cast<int>(result < 0 ? result : 0);
  trace.Write(L"CSIC reply : %s\n", PrintableReply(record.reply).c_str());
  trace.Write(L"CSIC reply length : %d\n", length);
  if (length <= 0) {
    ShowPlaceholders(m_iIndex);
  } else {
    const int analyzed = AnalyzeInfomationData(record.reply.data(), length, m_records, m_iIndex);
    trace.Write(L"Analyze CSIC reply result : %d\n", analyzed);
    // Only a result of 1 shows the parsed data; any other value shows placeholders for this
    // column.
    if (analyzed == 1) {
      ShowColumn(m_iIndex);
    } else {
      ShowPlaceholders(m_iIndex);
    }
  }

  // Each reply, whatever it held, moves on to the next cartridge.
  ++m_iIndex;
  // Index 2 means both columns are done.
  if (m_iIndex > 1) {
    m_iState = kHandled;
    return;
  }
  if (SendRequest()) {
    m_iState = kWaiting;
  } else {
    // A request that cannot be queued leaves the colour column with placeholders and ends the
    // sequence.
    trace.Write(L"Error : request %d not queued\n", m_iIndex);
    ShowPlaceholders(m_iIndex);
    m_iState = kHandled;
  }
}

// Looks the record's ic1/ic2 up among the data file's numbered keys. The type string is the set's
// first string plus the key number, so a match at key 3 loads IDS_CSIC_BLACK_TYPE_FIRST + 3. Each
// set's scan stops at its first missing key or first match. Both sets are scanned, so a colour
// match overrides a black one.
void CInkInfoDlg::ShowColumn(int column) {
  CTraceScope trace(L"CInkInfoDlg::ShowColumn");
  const CartridgeChipRecord& record = m_records[column];
  const ColumnControls& controls = kColumns[column];

  struct KeySet {
    const wchar_t* format;
    UINT firstTypeString;
  };
  for (const KeySet& keys : {KeySet{kCsicBlackKey, IDS_CSIC_BLACK_TYPE_FIRST},
                             KeySet{kCsicColorKey, IDS_CSIC_COLOR_TYPE_FIRST}}) {
    for (int n = 0; n < kMaxCsicKeys; ++n) {
      wchar_t key[16];
      swprintf(key, std::size(key), keys.format, n);
      CsicEntry entry;
      if (GetInfoFileCSICData(m_szDataFile.c_str(), key, entry) != 1) break;
      if (entry.Matches(record.ic1, record.ic2)) {
        SetField(controls.name, entry.name);
        SetField(controls.type, LoadText(keys.firstTypeString + n));
        break;
      }
    }
  }

  // A month that was not reported would show as a made-up number.
  if (record.productionYear != kChipByteNotReported && record.productionMonth != kChipByteNotReported) {
    std::wstring date;
    if (FormatChecked(LoadText(IDS_CSIC_DATE),
                      {FormatArg::Int(record.productionYear % 100), FormatArg::Int(record.productionMonth % 100)},
                      date)) {
      SetField(controls.date, date);
    }
  }

  std::wstring maker = WidenBytes(record.makerText);
  // A genuine maker text is replaced by the resource string when that loads; otherwise the raw
  // chip text stays.
  if (IsGenuineMakerText(record.makerText)) {
    const std::wstring genuine = LoadText(IDS_CSIC_GENUINE);
    if (!genuine.empty()) maker = genuine;
  }
  SetField(controls.maker, maker);

  const std::wstring placeholder = LoadText(IDS_CSIC_PLACEHOLDER);
  // Also covers a cartridge whose name was not found in the data file.
  for (int id : {controls.date, controls.name, controls.type, controls.maker}) {
    if (GetWindowTextLengthW(GetDlgItem(Hwnd(), id)) == 0) SetField(id, placeholder);
  }
}

void CInkInfoDlg::ShowPlaceholders(int column) {
  const std::wstring placeholder = LoadText(IDS_CSIC_PLACEHOLDER);
  const ColumnControls& controls = kColumns[column];
  for (int id : {controls.date, controls.name, controls.type, controls.maker}) SetField(id, placeholder);
}

void CInkInfoDlg::ShowAllPlaceholders() {
  for (int column = 0; column < kChipCartridgeCount; ++column) ShowPlaceholders(column);
}

void CInkInfoDlg::SetField(int controlId, const std::wstring& text) {
  SetDlgItemTextW(Hwnd(), controlId, text.c_str());
}

std::wstring CInkInfoDlg::LoadText(UINT id) const { return LoadResourceString(m_hResources, id); }

int CInkInfoDlg::SetInkIcon(const uint16_t* inkCodes) {
  CTraceScope trace(L"CInkInfoDlg::SetInkIcon");
  // Once set, later status updates return at once without reloading.
  if (m_bIconsSet) return 1;
  // Null codes leave m_bIconsSet false, so a later call with codes still sets the icons.
  if (inkCodes == nullptr) return 0;
  if (m_hResources == nullptr) {
    m_bIconsSet = true;
    return 0;
  }
  for (int column = 0; column < kChipCartridgeCount; ++column) {
    const int iconId = InkIconFor(inkCodes[column]);
    trace.Write(L"Ink %d : code 0x%X, icon %d\n", column, inkCodes[column], iconId);
    if (iconId == 0) continue;
    // The bitmap library's icon first; shared icons live as long as their
    // library, so nothing is destroyed here.
    HICON icon = nullptr;
    // Looked up in the bitmap library first and the resource library second, by the same resource
    // number.
    if (m_hBitmaps != nullptr) icon = LoadIconW(m_hBitmaps, MAKEINTRESOURCEW(iconId));
    if (icon == nullptr) icon = LoadIconW(m_hResources, MAKEINTRESOURCEW(iconId));
    if (icon != nullptr && Hwnd() != nullptr)
      SendDlgItemMessageW(Hwnd(), kColumns[column].icon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  m_bIconsSet = true;
  return 1;
}

// Posted rather than calling OnClose, so the close runs inside the dialog's own message handling
// and takes the same deferral as the Close button.
void CInkInfoDlg::Close() {
  if (Hwnd() != nullptr && IsWindow(Hwnd())) PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

void CInkInfoDlg::OnClose() {
  CTraceScope trace(L"CInkInfoDlg::OnClose");
  if (m_bPreparing) {
    // The printer is still being reached (an open or the print server check
    // under way in the library): the dialog leaves the screen now and ends
    // when the worker reports, so this thread never waits on the printer.
    trace.Write(L"Channel still being prepared : closing when it reports\n");
    m_bClosePending = true;
    m_channelWorker.RequestStop();
    ShowWindow(Hwnd(), SW_HIDE);
    return;
  }
  // Reached only when no worker report is pending, so ReleaseChannel's wait on the worker does not
  // block on the printer.
  m_bClosePending = false;
  ReleaseChannel();
  m_iState = kIdle;
  EndLoop(IDCANCEL);
}

void CInkInfoDlg::ReleaseChannel() {
  // The worker is stopped first so it no longer uses the channel. The sender thread ends before
  // the channel closes. With no channel, only the worker stop happens.
  m_channelWorker.Stop(INFINITE);
  if (!m_pChannel) return;
  m_pChannel->EndBlockingThread(1);
  m_pChannel->CloseChannel();
  m_pChannel.reset();
}

// IDOK, IDCANCEL and WM_CLOSE all go through OnClose, so each one is deferred while the channel is
// still being prepared.
INT_PTR CInkInfoDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CSIC_CHANNEL_READY:
      OnChannelReady(wParam == 1);
      return TRUE;
    case WM_QVSENDREV:
      OnQvSendRev(wParam, lParam);
      return TRUE;
    case WM_CLOSE:
      OnClose();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        OnClose();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
