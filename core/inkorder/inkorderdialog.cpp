// The ink order dialog (inkorderdialog.h).
#include "core/inkorder/inkorderdialog.h"

#include <string>

#include "core/controls/metercontrols.h"
#include "core/inkorder/buynow.h"
#include "core/inkorder/inkorder.h"
#include "core/inkorder/inkorderres.h"
#include "core/inkorder/printerlevels.h"
#include "core/status/printerstatus.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"

namespace {

// Fill of the owner-drawn buy-now button while it is enabled.
constexpr COLORREF kBuyNowColour = RGB(255, 204, 0);
constexpr COLORREF kTitleColour = RGB(255, 0, 0);
constexpr COLORREF kBarColour = RGB(0, 255, 0);
constexpr int kLowLevel = 20;  // the per-cartridge meters' own low mark, not a border line
constexpr int kLevelAbsent = 0xFC;  // a cartridge the dialog has no level of: "NA" in the shop link
// Passed as flagB in each cylinder meter's VIM_CYL_INIT block.
constexpr int32_t kNoClickCommand = -1;
// Size handed to CPictureControl::Attach for the header picture.
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 42;

// A negative lfHeight asks GDI for the character height: 12 points at 96 dpi gives -MulDiv(12, 96,
// 72) = -16, and 96 dpi is assumed when no DC can be had. A null face takes the face of the
// window's current font; when the window has none, the face stays empty and GDI picks one. The
// caller owns the returned font.
HFONT MakeFont(HWND window, const wchar_t* face, int points, int weight) {
  CScopedWindowDC dc(window);
  LOGFONTW lf = {};
  lf.lfHeight = -MulDiv(points, dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96, 72);
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face != nullptr) {
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  } else {
    HFONT current = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW base = {};
    if (current != nullptr && GetObjectW(current, sizeof base, &base) == sizeof base)
      lstrcpynW(lf.lfFaceName, base.lfFaceName, LF_FACESIZE);
  }
  return CreateFontIndirectW(&lf);
}

std::wstring Vertical(std::wstring types) {
  // Turns each "/" into a line break so the codes stand one per line, e.g. "A1/B2" gives
  // "A1\r\nB2"; the search resumes at at + 2, past the inserted pair.
  for (size_t at = types.find(L'/'); at != std::wstring::npos; at = types.find(L'/', at + 2))
    types.replace(at, 1, L"\r\n");
  return types;
}

// Silently writes nothing when the key cannot be opened.
void WriteMonitorValue(const wchar_t* name, DWORD value) {
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, BaseInfo().m_szMonitorKey, kRegFullAccess)) key.WriteDword(name, value);
}

}  // namespace

CInkOrderDialog::CInkOrderDialog(HINSTANCE resources, HMODULE bitmaps)
    : CDialogBase(nullptr, resources, IDD_INKORDER), m_resources(resources), m_bitmaps(bitmaps) {}

// Waits for the level reader, so its thread never outlives the dialog.
CInkOrderDialog::~CInkOrderDialog() { m_reader.Stop(INFINITE); }

bool CInkOrderDialog::Build(const InkOrderExpInfo& request) { return m_info.ReBuildOrderInfo(m_resources, request); }

void CInkOrderDialog::SetItemText(int id, const std::wstring& text) {
  if (Item(id) != nullptr) SetWindowTextW(Item(id), text.c_str());
}

// SendMessageW returns only after the meter has handled the block, so a block on the caller's
// stack stays valid for the call.
void CInkOrderDialog::SendMeter(int id, int command, const void* block) {
  if (Item(id) != nullptr) SendMessageW(Item(id), WM_USER, command, reinterpret_cast<LPARAM>(block));
}

BOOL CInkOrderDialog::OnInitDialog() {
  CTraceScope trace(L"CInkOrderDialog::OnInitDialog");
  SetUpHeader();
  SetUpBuyNowButton();
  // The printer is asked only when the request carried no level text; a request with levels but a
  // zero first notify code stays flagged with no read.
  if (!m_info.LevelsKnown() && m_info.Request().inkRemain.empty()) StartLevelRead();
  // Must run before ShowLevelsAndMessage, because both the gauge layout and the message template
  // depend on the shut-off mode.
  ReadShutOffMode();
  ShowLevelsAndMessage();
  // A pop-up of a program that runs in the background: shown in front.
  ShowWindow(Hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(Hwnd());
  SetUpCheckBoxAndButtons();
  return FALSE;  // the focus is on the cancel button
}

void CInkOrderDialog::SetUpHeader() {
  if (Item(IDC_IO_PICTURE) != nullptr) {
    m_picture = CPictureControl::Attach(Item(IDC_IO_PICTURE), m_bitmaps, m_resources, {kPictureWidth, kPictureHeight});
    if (m_picture) m_picture->ShowBitmap(IDB_IO_PICTURE);
  }
  if (Item(IDC_IO_TITLE) != nullptr) {
    // Kept in m_titleFont because WM_SETFONT does not pass ownership; the font must outlive the
    // control's use of it.
    m_titleFont.Reset(MakeFont(Hwnd(), nullptr, 12, FW_BOLD));
    SendMessageW(Item(IDC_IO_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.Get()), FALSE);
    const int32_t type = m_info.OrderType();
    UINT title = 0;
    // Types valued from kAuto20 through kAuto05 get the low-ink title, kAuto00 the out-of-ink
    // title, and any other type an empty title.
    if (type >= static_cast<int32_t>(InkOrderType::kAuto20) && type <= static_cast<int32_t>(InkOrderType::kAuto05))
      title = IDS_IO_TITLE_LOW;
    else if (type == static_cast<int32_t>(InkOrderType::kAuto00))
      title = IDS_IO_TITLE_OUT;
    SetItemText(IDC_IO_TITLE, title != 0 ? LoadResourceString(m_resources, title) : std::wstring());
  }
}

void CInkOrderDialog::SetUpBuyNowButton() {
  HWND button = Item(IDC_IO_BUYNOW);
  if (button == nullptr) return;
  // Only the button-type bits change to BS_OWNERDRAW, so WM_DRAWITEM arrives for OnDrawItem; the
  // other style bits stay.
  SetWindowLongPtrW(button, GWL_STYLE, (GetWindowLongPtrW(button, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_TYPEMASK)) |
                                           BS_OWNERDRAW);
  m_buyNowBrush.Reset(CreateSolidBrush(kBuyNowColour));
  m_buyNowFont.Reset(MakeFont(Hwnd(), L"MS Sans Serif", 9, FW_BOLD));
  m_buyNowText = LoadResourceString(m_resources, IDS_IO_BUYNOW_TEXT);
  // The driver's Custom_BtnWhereToBuy text replaces the resource text; m_buyNowText is what
  // OnDrawItem draws.
  if (!m_info.Custom().buyNow.empty()) m_buyNowText = m_info.Custom().buyNow;
  SetWindowTextW(button, m_buyNowText.c_str());
}

void CInkOrderDialog::ReadShutOffMode() {
  CTraceScope trace(L"CInkOrderDialog::ReadShutOffMode");
  if (m_info.ShutOffMode() != kShutOffUnknown) return;
  wchar_t value[16] = {};
  GetPrivateProfileStringW(BaseInfo().m_szModelID, L"ShutOffDefON", L"", value, 16, BaseInfo().m_szModelDataFile);
  const std::wstring text = value;
  // Only "1" gives mode 1; "0", any other text and a missing key (the empty default) all give 0,
  // which the trace still tells apart.
  m_info.SetShutOffMode(text == L"1" ? 1 : 0);
  trace.Write(L"InkOrder ShutOFF value = %ls\n", text == L"1" ? L"ENABLE" : text == L"0" ? L"DISABLE" : L"UNKNOWN");
}

void CInkOrderDialog::StartLevelRead() {
  const CBaseInfo& info = BaseInfo();
  // Copied so the worker reads nothing shared; the lambda captures the window handle, not this.
  const std::wstring printer = info.m_szPrinterName, model = info.m_szModelID, dataFile = info.m_szModelDataFile;
  HWND dialog = Hwnd();
  m_reader.Start([dialog, printer, model, dataFile](CWorkerRun& run) {
    auto read = std::make_unique<StatusRead>();
    read->record = ReadInkOrderStatus(printer, model, dataFile);
    // A stop request from the destructor during the blocking read means nothing is posted.
    if (run.IsStopRequested()) return;
    // Ownership passes to the dialog only when the post succeeds; otherwise the unique_ptr frees
    // the reply.
    if (PostMessageW(dialog, WM_INKORDER_LEVELS, 0, reinterpret_cast<LPARAM>(read.get()))) read.release();
  });
}

void CInkOrderDialog::OnLevelsRead(std::unique_ptr<StatusRead> read) {
  CTraceScope trace(L"CInkOrderDialog::OnLevelsRead");
  // On any failure the gauges keep the state OnInitDialog drew.
  if (!read || !read->record || !m_info.TakePrinterLevels(m_resources, *read->record)) {
    trace.Write(L"levels not read\n");
    return;
  }
  ShowLevelsAndMessage();
}

void CInkOrderDialog::ShowLevelsAndMessage() {
  FillGauges();
  ShowLevels();
  ShowMainMessage();
}

void CInkOrderDialog::FillGauges() {
  const auto& cartridges = m_info.Cartridges();
  const size_t count = m_info.CartridgeCount();
  const std::wstring firstName = count > 0 ? cartridges[0].name : std::wstring();
  const bool shutOffLayout = m_info.ShutOffMode() == 1 && Item(IDC_IO_BAR) != nullptr;
  if (shutOffLayout) {
    // Created once, since FillGauges runs again after the reply; the value is reset to 0 each
    // time.
    if (!m_bar) m_bar = CBarControl::Attach(Item(IDC_IO_BAR));
    if (m_bar) {
      m_bar->SetColours(kBarColour, RGB(255, 255, 255));
      m_bar->SetRange(0, 100);
      m_bar->SetValue(0);
    }
    SetItemText(IDC_IO_COLOR_LABEL, firstName);
    SetItemText(IDC_IO_HEADING, LoadResourceString(m_resources, IDS_IO_SHUTOFF_HEADING));
    for (int id : {IDC_IO_GRAPH, IDC_IO_GRAPH_LOW, IDC_IO_GRAPH_HIGH})
      if (Item(id) != nullptr) ShowWindow(Item(id), SW_HIDE);
  } else {
    if (Item(IDC_IO_BAR) != nullptr) ShowWindow(Item(IDC_IO_BAR), SW_HIDE);
    // The same once-only guard applies; the graph sweeps pi from a start angle of 180.0 with green
    // sectors.
    if (Item(IDC_IO_GRAPH) != nullptr && !m_graph) {
      CSectorGraphSettings settings;
      settings.outline = RGB(0, 0, 0);
      settings.fill = RGB(255, 255, 255);
      settings.sector = RGB(0, 255, 0);
      settings.sectorWarning = RGB(255, 255, 0);
      settings.greyFill = RGB(153, 153, 153);
      settings.pattern = settings.needle = settings.hub = RGB(0, 0, 0);
      settings.warningThreshold = 0;
      settings.mode = 0;
      settings.sweep = 3.14159265358979323846;
      settings.startAngle = 180.0;
      settings.markerOn = false;
      m_graph = CSectorGraph::Create(Hwnd(), IDC_IO_GRAPH, m_resources, settings);
      if (m_graph) m_graph->SetValue(0);
    }
    SetItemText(IDC_IO_GRAPH_LOW, LoadResourceString(m_resources, IDS_IO_GRAPH_LOW));
    SetItemText(IDC_IO_GRAPH_HIGH, LoadResourceString(m_resources, IDS_IO_GRAPH_HIGH));
    SetItemText(IDC_IO_COLOR_LABEL, firstName);

    // Group meters: the first cartridge of the black group and of the colour group.
    std::wstring blackName, colourName;
    // Walking backwards makes the lowest-index cartridge of each group win: with both cartridges
    // in the colour group, colourName ends as cartridge 0's name and blackName stays empty.
    for (size_t i = count; i-- > 0;) {
      (IsBlackGroupNotifyCode(cartridges[i].notifyCode) ? blackName : colourName) = cartridges[i].name;
    }
    const InkMeterShortBlock black = {1, m_resources};
    SendMeter(IDC_IO_METER_BLACK, VIM_SINGLE_INIT, &black);
    SetItemText(IDC_IO_BLACK_LABEL, blackName);
    const InkMeterShortBlock colour = {2, m_resources};
    SendMeter(IDC_IO_METER_COLOR, VIM_MULTI_INIT, &colour);
    SetItemText(IDC_IO_COLOR_LABEL, colourName);
  }

  // Meters run from IDC_IO_METER_COLOR + 1 up to the first id the template lacks; n is 1-based,
  // index 0-based.
  for (int n = 1; Item(IDC_IO_METER_COLOR + n) != nullptr; ++n) {
    InkMeterLongBlock setup{};
    const size_t index = static_cast<size_t>(n - 1);
    // With known levels the kind is the cartridge's notify code, -1 past the two cartridges;
    // without them it is 1 for the two cartridges and 0 beyond.
    if (m_info.LevelsKnown()) setup.kind = index < kOrderCartridges ? cartridges[index].notifyCode : -1;
    else setup.kind = index < kOrderCartridges ? 1 : 0;
    setup.module = m_resources;
    setup.selected = n;
    setup.tankHeightPercent = 100;
    setup.flagA = 0;
    setup.flagB = kNoClickCommand;
    SendMeter(IDC_IO_METER_COLOR + n, VIM_CYL_INIT, &setup);
    InkMeterLongBlock value{};
    value.module = m_resources;
    value.selected = n;
    SendMeter(IDC_IO_METER_COLOR + n, VIM_CYL_VALUE, &value);
    if (index < kOrderCartridges) {
      // Slots past CartridgeCount are blanked.
      SetItemText(IDC_IO_NAME_FIRST + static_cast<int>(index), index < count ? cartridges[index].name : L"");
      SetItemText(IDC_IO_TYPES_FIRST + static_cast<int>(index),
                  index < count ? Vertical(cartridges[index].types) : L"");
    }
  }
}

void CInkOrderDialog::ShowLevels() {
  const CartridgeValues& levels = m_info.Levels();
  for (int n = 1; Item(IDC_IO_METER_COLOR + n) != nullptr; ++n) {
    const int id = IDC_IO_METER_COLOR + n;
    const size_t index = static_cast<size_t>(n - 1);
    InkMeterLongBlock block{};
    block.module = m_resources;
    block.selected = n;
    // Without levels every meter is flagged with an empty block until the printer's reply.
    if (!m_info.LevelsKnown()) {
      SendMeter(id, VIM_CYL_FLAGGED, &block);
      continue;
    }
    if (index >= levels.count) continue;
    const int level = levels.value[index];
    // At kOrderLevelCheck and above the cylinder is drawn full and flagged, with flagB 0 at
    // exactly that value and 1 above it.
    if (level >= kOrderLevelCheck) {
      block.slots[n - 1] = 100;
      block.flagA = 1;
      block.flagB = level == kOrderLevelCheck ? 0 : 1;
      SendMeter(id, VIM_CYL_FLAGGED, &block);
      continue;
    }
    // The value goes first, then a mark: 0 sends VIM_CYL_OUT, 1 to 19 VIM_CYL_LOW, and 20 upward
    // nothing more; e.g. 15 sends VALUE then LOW.
    block.slots[n - 1] = level;
    SendMeter(id, VIM_CYL_VALUE, &block);
    if (level == 0) {
      SendMeter(id, VIM_CYL_OUT, &block);
    } else if (level < kLowLevel) {
      block.flagA = 1;
      block.flagB = 0;
      SendMeter(id, VIM_CYL_LOW, &block);
    }
  }
}

void CInkOrderDialog::ShowMainMessage() {
  // Type codes count as shown for a cartridge whose type control exists.
  const std::array<bool, kOrderCartridges> showTypes = {Item(IDC_IO_TYPES_FIRST) != nullptr,
                                                        Item(IDC_IO_TYPES_FIRST + 1) != nullptr};
  std::wstring message;
  // The template's text stays when no message is built.
  if (m_info.GetMainMessage(m_resources, showTypes, message) == 1) SetItemText(IDC_IO_MESSAGE, message);
}

void CInkOrderDialog::SetUpCheckBoxAndButtons() {
  // Checked only when the effective pop-up switch is exactly 1.
  const bool on = EffectivePopupSwitch(BaseInfo().m_szMonitorKey, BaseInfo().m_szDriverName) == 1;
  if (Item(IDC_IO_POPUP_CHECK) != nullptr) CheckDlgButton(Hwnd(), IDC_IO_POPUP_CHECK, on ? BST_CHECKED : BST_UNCHECKED);
  const InkOrderCustomTexts& custom = m_info.Custom();
  if (!custom.remindLater.empty()) SetItemText(IDC_IO_REMIND, custom.remindLater);
  if (!custom.cancel.empty()) SetItemText(IDC_IO_CANCEL, custom.cancel);
  // Enabling comes from the order-type table; controls the template lacks are skipped.
  const InkOrderButtons buttons = ButtonsOfOrderType(m_info.OrderType());
  const std::pair<int, bool> states[] = {
      {IDC_IO_BUYNOW, buttons.buyNow}, {IDC_IO_REMIND, buttons.remindLater}, {IDC_IO_CANCEL, buttons.cancel}};
  for (const auto& [id, enabled] : states)
    if (Item(id) != nullptr) EnableWindow(Item(id), enabled ? TRUE : FALSE);
  if (Item(IDC_IO_CANCEL) != nullptr) SetFocus(Item(IDC_IO_CANCEL));
}

INT_PTR CInkOrderDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_IO_BUYNOW: OnBuyNow(); return TRUE;
        case IDC_IO_REMIND: OnRemindLater(); return TRUE;
        // Esc and the close box share cancel's path, so they too store the check box and write
        // InkOrderDisable.
        case IDC_IO_CANCEL:
        case IDCANCEL: OnCancel(); return TRUE;
      }
      break;
    case WM_CLOSE:
      OnCancel();
      return TRUE;
    case WM_DRAWITEM:
      if (wParam == IDC_IO_BUYNOW) return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<INT_PTR>(brush);
      break;
    case WM_INKORDER_LEVELS:
      // Wrapped at once so the reply is freed on every path.
      OnLevelsRead(std::unique_ptr<StatusRead>(reinterpret_cast<StatusRead*>(lParam)));
      return TRUE;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}

void CInkOrderDialog::OnBuyNow() {
  CTraceScope trace(L"CInkOrderDialog::OnBuyNow");
  const CartridgeValues& levels = m_info.Levels();
  // A cartridge without a parsed level goes into the shop link as kLevelAbsent; when no levels
  // were parsed, both do.
  const int level0 = levels.count > 0 ? levels.value[0] : kLevelAbsent;
  const int level1 = levels.count > 1 ? levels.value[1] : kLevelAbsent;
  OpenBuyNowURL(Hwnd(), CPrinterStatus::GetInkStatusURL(level0, level1, true));
}

void CInkOrderDialog::OnRemindLater() {
  CTraceScope trace(L"CInkOrderDialog::OnRemindLater");
  // Border indexes 0 to 2 move both thresholds to the next line, e.g. index 1 writes Borders()[2];
  // other indexes, negative ones included, write nothing.
  const int index = BorderIndexOfOrderType(m_info.OrderType());
  if (index >= 0 && index < 3) {
    const DWORD next = static_cast<DWORD>(m_info.Borders()[static_cast<size_t>(index) + 1]);
    WriteMonitorValue(L"InkOrderLevel_1", next);
    WriteMonitorValue(L"InkOrderLevel_2", next);
  }
  StoreCheckBox();
  EndLoop(kInkOrderDialogEnd);
}

void CInkOrderDialog::OnCancel() {
  CTraceScope trace(L"CInkOrderDialog::OnCancel");
  StoreCheckBox();
  // Cancel writes InkOrderDisable instead of moving the thresholds, then ends with the same code
  // as remind me later.
  WriteMonitorValue(L"InkOrderDisable", 1);
  EndLoop(kInkOrderDialogEnd);
}

void CInkOrderDialog::StoreCheckBox() {
  if (Item(IDC_IO_POPUP_CHECK) == nullptr) return;
  // Unchecked and indeterminate both store 0.
  WriteMonitorValue(L"IoEnablePopup", IsDlgButtonChecked(Hwnd(), IDC_IO_POPUP_CHECK) == BST_CHECKED ? 1 : 0);
}

BOOL CInkOrderDialog::OnDrawItem(const DRAWITEMSTRUCT& item) {
  RECT rect = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // A disabled button gets the button-face fill and grey text instead of the yellow fill.
  FillRect(item.hDC, &rect, disabled ? GetSysColorBrush(COLOR_BTNFACE) : static_cast<HBRUSH>(m_buyNowBrush.Get()));
  DrawEdge(item.hDC, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  HGDIOBJ oldFont = SelectObject(item.hDC, m_buyNowFont ? m_buyNowFont.Get() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  RECT text = rect;
  // When pressed, the edge is sunken and the text moves one pixel right and down.
  if (pressed) OffsetRect(&text, 1, 1);
  DrawTextW(item.hDC, m_buyNowText.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The old font goes back before the borrowed DC is returned.
  SelectObject(item.hDC, oldFont);
  if (item.itemState & ODS_FOCUS) {
    InflateRect(&rect, -4, -4);
    DrawFocusRect(item.hDC, &rect);
  }
  return TRUE;
}

HBRUSH CInkOrderDialog::OnCtlColorStatic(HDC dc, HWND control) {
  // Only the title gets red, transparent text on the system button-face brush, which is not freed;
  // null sends every other static to the base class.
  if (control == nullptr || control != Item(IDC_IO_TITLE)) return nullptr;
  SetTextColor(dc, kTitleColour);
  SetBkMode(dc, TRANSPARENT);
  return GetSysColorBrush(COLOR_BTNFACE);
}
