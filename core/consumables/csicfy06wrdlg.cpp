/*
 * Shows a modal cartridge notice whose texts, fonts, colours, icon and help file all come from
 * resource strings numbered by one NoticeVariantTable row. OnInitDialog first points the progress
 * meter's notifications at the notice. It then builds the texts, resolves the help path, builds
 * styles and the icon, and shows the controls. DialogProc paints the icon and colours the static
 * controls. It ends the notice with IDOK or IDCANCEL, or with kNoticeJobChanged when the meter
 * reports a status or wait change. DoModal then returns the meter to its previous window and frees
 * the drawing objects.
 */
#include "core/consumables/csicfy06wrdlg.h"

#include <cwchar>
#include <cwctype>
#include <optional>

#include "core/consumables/csicnotice.h"
#include "core/consumables/csicnoticeres.h"
#include "core/consumables/nationnotice.h"
#include "core/consumables/prninkinfo.h"
#include "core/progress/pmjobrecord.h"
#include "core/progress/progressmeter.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/resstring.h"
#include "foundation/shellopen.h"
#include "foundation/weblink.h"

// Style group g reads strings firstStyle + g*10 through +3. For example, row 0 with 5 groups uses
// 33100..33103 up to 33140..33143. Five groups cover the main text, the cartridge lines and 3
// message lines; rows with 4 lines need 6.
const NoticeVariantLayout NoticeVariantTable[4] = {
    // template, main, lines, icon position, icon size, background, help, styles, buy, icon x, y
    {IDD_CSIC_NOTICE, 33000, 33002, 3, 33014, 33010, 33011, 33013, 33100, 5, false, 10, 10},
    {IDD_CSIC_NOTICE2, 33200, 33202, 3, 33213, 33210, 33211, 33212, 33300, 5, false, 20, 10},
    {IDD_CSIC_NOTICE3, 33400, 33402, 4, 33413, 33410, 33411, 33412, 33500, 6, false, 20, 10},
    {IDD_CSIC_NOTICE4, 33600, 33602, 4, 33613, 33610, 33611, 33612, 33700, 6, true, 20, 10},
};

namespace {

// Indexed by message line, for up to the 4 lines a layout can have.
constexpr int kLineControls[4] = {IDC_CSIC_NOTICE_LINE1, IDC_CSIC_NOTICE_LINE2, IDC_CSIC_NOTICE_LINE3,
                                  IDC_CSIC_NOTICE_LINE4};

// A hexadecimal number of up to eight digits ("0x" allowed); nothing for
// any other text.
std::optional<DWORD> ParseHex(std::wstring text) {
  while (!text.empty() && iswspace(text.back())) text.pop_back();
  // Spaces are trimmed at both ends before any prefix is looked for.
  size_t start = 0;
  while (start < text.size() && iswspace(text[start])) ++start;
  if (text.compare(start, 2, L"0x") == 0 || text.compare(start, 2, L"0X") == 0) start += 2;
  // An empty number and one with more than 8 digits are both refused, so the shifts below cannot
  // overflow a DWORD. For example, "0x0014000C" gives HIWORD 20 and LOWORD 12.
  if (start >= text.size() || text.size() - start > 8) return std::nullopt;
  DWORD value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const wchar_t c = text[i];
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return std::nullopt;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return value;
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const size_t n = wcslen(suffix);
  // Compares without regard to case. A text shorter than the suffix never matches.
  return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

CCsicFY06WrDlg::CCsicFY06WrDlg(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter)
    : CCsicFY06WrDlg(NoticeVariantTable[0], owner, helpFlag, flags, meter) {}

// Templates and strings come from the resource library. The bitmap library serves only as the
// source of the fallback icon.
CCsicFY06WrDlg::CCsicFY06WrDlg(const NoticeVariantLayout& layout, HWND owner, int helpFlag, const int32_t flags[2],
                               CProgressMeter* meter)
    : CDialogBase(owner, BaseInfo().m_hResourceInstance, layout.templateId),
      m_layout(layout),
      m_nHelpFlag(helpFlag),
      m_flags{flags[0], flags[1]},
      m_pMeter(meter),
      m_hResources(BaseInfo().m_hResourceInstance),
      m_hBitmaps(BaseInfo().m_hBitmapInstance) {}

CCsicFY06WrDlg::~CCsicFY06WrDlg() = default;

CCsicFY06WrDlg2::CCsicFY06WrDlg2(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter)
    : CCsicFY06WrDlg(NoticeVariantTable[1], owner, helpFlag, flags, meter) {}
CCsicFY06WrDlg3::CCsicFY06WrDlg3(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter)
    : CCsicFY06WrDlg(NoticeVariantTable[2], owner, helpFlag, flags, meter) {}
CCsicFY06WrDlg4::CCsicFY06WrDlg4(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter)
    : CCsicFY06WrDlg(NoticeVariantTable[3], owner, helpFlag, flags, meter) {}

INT_PTR CCsicFY06WrDlg::DoModal() {
  CTraceScope trace(L"CCsicFY06WrDlg::DoModal");
  trace.Write(L"Template %d, help %d, flags %d %d\n", m_layout.templateId, m_nHelpFlag, m_flags[0], m_flags[1]);
  const INT_PTR answer = CDialogBase::DoModal();
  // However the notice ended, the meter reports to its window again.
  if (m_bNotifySwitched && m_pMeter != nullptr) m_pMeter->SetNotifyWindow(m_hPrevNotify);
  m_bNotifySwitched = false;
  // What the notice drew with goes with it.
  m_styles.clear();
  m_background.Reset();
  m_icon.Reset();
  trace.Write(L"Answer : %d\n", static_cast<int>(answer));
  return answer;
}

std::wstring CCsicFY06WrDlg::Text(UINT id) const { return LoadResourceString(m_hResources, id); }

BOOL CCsicFY06WrDlg::OnInitDialog() {
  CTraceScope trace(L"CCsicFY06WrDlg::OnInitDialog");
  // The meter is switched before anything is loaded. Without a wait reason, the notice ends at
  // once with kNoticeJobChanged, and DoModal still restores the meter.
  if (m_pMeter != nullptr) {
    m_hPrevNotify = m_pMeter->GetNotifyWindow();
    m_pMeter->SetNotifyWindow(Hwnd());
    m_bNotifySwitched = true;
    DWORD reason = 0;
    if (!m_pMeter->GetWaitReason(&reason)) {
      trace.Write(L"No wait reason\n");
      End(static_cast<int>(kNoticeJobChanged));
      return TRUE;
    }
  }
  m_szCaption = Text(IDS_CSIC_NOTICE_CAPTION);
  SetWindowTextW(Hwnd(), m_szCaption.c_str());
  MakeMsgString();
  SetHelpFile();
  SetControlAttributes();
  ShowControls();
  BringToFront();
  // FALSE is returned because ShowControls has already placed the focus itself.
  return FALSE;  // the focus is on OK
}

void CCsicFY06WrDlg::MakeMsgString() {
  CTraceScope trace(L"CCsicFY06WrDlg::MakeMsgString");
  CPrnInkInfo info(BaseInfo().m_szPrinterName, m_hResources);
  // Names are packed into the cartridge lines in order. If only slot 1 is flagged, its name goes
  // on the first line, and a flag other than 1 skips its slot.
  int line = 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (m_flags[slot] != 1) continue;
    std::wstring name;
    if (GetNoticeCartridgeName(info, slot, name) && !name.empty()) m_szCartridge[line++] = name;
  }
  m_szMain = Text(m_layout.mainMessage);
  m_szLines.clear();
  // The lines are consecutive strings. Row 0 reads 33002, 33003 and 33004.
  for (int i = 0; i < m_layout.lineCount; ++i) m_szLines.push_back(Text(m_layout.firstLine + i));
  if (m_layout.howToBuy) m_szLink = Text(IDS_CSIC_NOTICE_BUY_LINK);
}

void CCsicFY06WrDlg::SetHelpFile() {
  CTraceScope trace(L"CCsicFY06WrDlg::SetHelpFile");
  m_szHelpFile.clear();
  // The help file is used only when the help flag is 1. The path is the InstallPath registry value
  // plus a backslash plus the name; an empty path leaves the bare name.
  if (m_nHelpFlag != 1) return;
  const std::wstring name = Text(m_layout.helpFileName);
  if (name.empty()) return;
  const CBaseInfo& info = BaseInfo();
  std::wstring path = GetPrivateRegString(info.m_szDriverRegKey, L"InstallPath", info.m_szPrinterName);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  m_szHelpFile = path + name;
  trace.Write(L"HelpFileName = %ls\n", m_szHelpFile.c_str());
}

void CCsicFY06WrDlg::SetControlAttributes() {
  CTraceScope trace(L"CCsicFY06WrDlg::SetControlAttributes");
  m_iconPos = POINT{m_layout.iconX, m_layout.iconY};
  if (const std::optional<DWORD> pos = ParseHex(Text(m_layout.iconPosition))) {
    // The high word is x and the low word is y. For example, "00140008" places the icon at 20,8.
    m_iconPos = POINT{static_cast<LONG>(HIWORD(*pos)), static_cast<LONG>(LOWORD(*pos))};
  }
  m_iconSize = SIZE{32, 32};
  // The size is replaced only when both halves are non-zero, so "00300000" keeps 32 x 32.
  if (const std::optional<DWORD> size = ParseHex(Text(m_layout.iconSize)); size && HIWORD(*size) && LOWORD(*size)) {
    m_iconSize = SIZE{static_cast<LONG>(HIWORD(*size)), static_cast<LONG>(LOWORD(*size))};
  }
  HICON icon = static_cast<HICON>(LoadImageW(m_hResources, MAKEINTRESOURCEW(IDI_CSIC_NOTICE), IMAGE_ICON,
                                             m_iconSize.cx, m_iconSize.cy, LR_DEFAULTCOLOR));
  if (icon == nullptr) {
    // The fallback icon comes from the bitmap library, or from the resource library when there is
    // none.
    HINSTANCE alt = m_hBitmaps != nullptr ? m_hBitmaps : m_hResources;
    icon = static_cast<HICON>(LoadImageW(alt, MAKEINTRESOURCEW(IDI_CSIC_NOTICE_ALT), IMAGE_ICON, m_iconSize.cx,
                                         m_iconSize.cy, LR_DEFAULTCOLOR));
  }
  m_icon.Reset(icon);
  trace.Write(L"Icon %p at %ld,%ld size %ld x %ld\n", static_cast<void*>(icon), m_iconPos.x, m_iconPos.y,
              m_iconSize.cx, m_iconSize.cy);

  if (const std::optional<DWORD> colour = ParseHex(Text(m_layout.background))) {
    // The top byte is masked off to leave a 0x00BBGGRR colour. m_bStyled is set only when the
    // brush was made; a missing string keeps the system's colours.
    m_backgroundColour = *colour & 0x00FFFFFF;
    m_background.Reset(CreateSolidBrush(m_backgroundColour));
    m_bStyled = m_background.Get() != nullptr;
  }

  CScopedWindowDC screen(Hwnd());
  // Without a screen DC, 96 is assumed.
  const int dpi = screen.Get() != nullptr ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
  m_styles.clear();
  m_styles.resize(static_cast<size_t>(m_layout.styleGroups));
  for (int g = 0; g < m_layout.styleGroups; ++g) {
    const UINT base = m_layout.firstStyle + static_cast<UINT>(g) * 10;
    NoticeStyle& style = m_styles[static_cast<size_t>(g)];
    const std::optional<int> points = ParseDecimalText(Text(base));
    if (points && *points > 0) {
      // The weight defaults to FW_NORMAL. The height converts points to pixels, so 9 points at 96
      // dpi gives -12. A missing or non-positive size leaves the group without a font.
      const int weight = ParseDecimalText(Text(base + 1)).value_or(FW_NORMAL);
      const std::wstring face = Text(base + 2);
      style.font.Reset(CreateFontW(-MulDiv(*points, dpi, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, face.c_str()));
    }
    if (const std::optional<DWORD> colour = ParseHex(Text(base + 3))) {
      style.hasColour = true;
      style.colour = *colour & 0x00FFFFFF;
    }
  }
  const std::vector<int> controls = StyledControls();
  for (size_t i = 0; i < controls.size(); ++i) {
    // The main text uses group 0, and both cartridge lines share group 1. Line control i (from 3
    // on) uses group i-1, so row 0 maps controls 3, 4 and 5 to groups 2, 3 and 4.
    const size_t group = i == 0 ? 0 : (i <= 2 ? 1 : i - 1);
    if (group < m_styles.size() && m_styles[group].font) {
      SendDlgItemMessageW(Hwnd(), controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(m_styles[group].font.Get()), FALSE);
    }
  }
}

std::vector<int> CCsicFY06WrDlg::StyledControls() const {
  // This order must match the control-to-group mapping used in SetControlAttributes and
  // OnCtlColor.
  std::vector<int> controls = {IDC_CSIC_NOTICE_MAIN, IDC_CSIC_NOTICE_CARTRIDGE1, IDC_CSIC_NOTICE_CARTRIDGE2};
  for (int i = 0; i < m_layout.lineCount; ++i) controls.push_back(kLineControls[i]);
  return controls;
}

void CCsicFY06WrDlg::ShowControls() {
  const HWND hwnd = Hwnd();
  ShowWindow(GetDlgItem(hwnd, IDC_CSIC_NOTICE_OK), SW_SHOW);
  ShowWindow(GetDlgItem(hwnd, IDCANCEL), SW_SHOW);
  SetFocus(GetDlgItem(hwnd, IDC_CSIC_NOTICE_OK));
  // The help button shows only when a path was set and that file exists.
  ShowWindow(GetDlgItem(hwnd, IDC_CSIC_NOTICE_HELP),
             !m_szHelpFile.empty() && IsExistingFile(m_szHelpFile) ? SW_SHOW : SW_HIDE);
  SetDlgItemTextW(hwnd, IDC_CSIC_NOTICE_MAIN, m_szMain.c_str());
  SetDlgItemTextW(hwnd, IDC_CSIC_NOTICE_CARTRIDGE1, m_szCartridge[0].c_str());
  SetDlgItemTextW(hwnd, IDC_CSIC_NOTICE_CARTRIDGE2, m_szCartridge[1].c_str());
  for (int i = 0; i < m_layout.lineCount; ++i) SetDlgItemTextW(hwnd, kLineControls[i], m_szLines[i].c_str());
  for (int id : StyledControls()) ShowWindow(GetDlgItem(hwnd, id), SW_SHOW);
  ShowWindow(GetDlgItem(hwnd, IDC_CSIC_NOTICE_HIDDEN), SW_HIDE);
  // The buy button is hidden when its link string is empty.
  if (m_layout.howToBuy) ShowWindow(GetDlgItem(hwnd, IDC_CSIC_NOTICE_BUY), m_szLink.empty() ? SW_HIDE : SW_SHOW);
  ShowWindow(hwnd, SW_SHOW);
}

void CCsicFY06WrDlg::BringToFront() {
  if (SetForegroundWindow(Hwnd())) return;
  // If the system refuses to bring the window to the foreground, making it topmost and then not
  // topmost raises it in the z-order without leaving it topmost.
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(Hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CCsicFY06WrDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Hwnd(), &ps);
  // EndPaint runs even when nothing was drawn, so the update region is still validated.
  if (dc != nullptr && m_icon) {
    DrawIconEx(dc, m_iconPos.x, m_iconPos.y, m_icon.Get(), m_iconSize.cx, m_iconSize.cy, 0, nullptr, DI_NORMAL);
  }
  EndPaint(Hwnd(), &ps);
}

INT_PTR CCsicFY06WrDlg::OnCtlColor(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  const std::vector<int> controls = StyledControls();
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] != id) continue;
    const size_t group = i == 0 ? 0 : (i <= 2 ? 1 : i - 1);
    // Only styled controls with a colour string get a text colour.
    if (group < m_styles.size() && m_styles[group].hasColour) SetTextColor(dc, m_styles[group].colour);
    break;
  }
  // Returning 0 makes DialogProc return FALSE, so the dialog keeps the default look.
  if (!m_bStyled) return 0;  // the system's look
  SetBkColor(dc, m_backgroundColour);
  return reinterpret_cast<INT_PTR>(m_background.Get());
}

void CCsicFY06WrDlg::OnHelp() {
  CTraceScope trace(L"CCsicFY06WrDlg::OnHelp");
  if (m_szHelpFile.empty()) return;
  // A .chm file opens as HTML Help; any other extension opens as WinHelp.
  if (EndsWithNoCase(m_szHelpFile, L".chm")) {
    ShellOpener().OpenHtmlHelpTopic(m_szHelpFile);
  } else {
    ShellOpener().OpenWinHelpFile(m_szHelpFile);
  }
}

void CCsicFY06WrDlg::OnHowToBuy() {
  CTraceScope trace(L"CCsicFY06WrDlg::OnHowToBuy");
  if (!m_szLink.empty()) OpenWebAddress(Hwnd(), m_szLink);
}

void CCsicFY06WrDlg::OnOK() { End(IDOK); }

void CCsicFY06WrDlg::End(int code) { EndLoop(code); }

INT_PTR CCsicFY06WrDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (INT_PTR brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) return brush;
      return FALSE;
    case WM_CTLCOLORDLG:
      return m_bStyled ? reinterpret_cast<INT_PTR>(m_background.Get()) : FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CSIC_NOTICE_OK: End(IDOK); return TRUE;
        case IDCANCEL: End(IDCANCEL); return TRUE;
        case IDC_CSIC_NOTICE_HELP: OnHelp(); return TRUE;
        case IDC_CSIC_NOTICE_BUY:
          if (m_layout.howToBuy) OnHowToBuy();
          return TRUE;
        default: break;
      }
      break;
    case WM_CLOSE:
      End(IDCANCEL);
      return TRUE;
    case WM_PROGRESSIF_STATUS:
      // A status change of the progress meter ends the notice with kNoticeJobChanged.
      End(static_cast<int>(kNoticeJobChanged));
      return TRUE;
    case WM_PROGRESSIF_WAIT:
      // The wait message is passed on to the owner before the notice ends, so the owner still
      // receives it.
      if (Owner() != nullptr) PostMessageW(Owner(), WM_PROGRESSIF_WAIT, wParam, lParam);
      End(static_cast<int>(kNoticeJobChanged));
      return TRUE;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
