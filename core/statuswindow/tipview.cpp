/*
 * Rotates tips in a status band: BuildList reads them from resource strings, and the tip text
 * control, subclassed in Initialize, feeds its timer to OnTick, which moves on every fifth tick
 * unless the job is near its end. SetViewStatus adds or drops the special tip by the printer's
 * warning bits and moves on when a new job appears, while ShowCurrentTip keeps the controls in
 * step with m_index.
 */
#include "core/statuswindow/tipview.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

#include "core/status/printerstatus.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

namespace {
constexpr UINT_PTR kSubclassId = 0x53545456u;  // "STTV"
// Warning bits of the low-ink warnings (codes 0x10 to 0x17).
constexpr uint64_t kLowInkWarnings = 0x11111111;
constexpr int kTipRowIds[] = {IDC_TIP_TEXT, IDC_TIP_ICON, IDC_TIP_HELP_BTN};
}  // namespace

int ParseTipCount(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  const size_t first = i;
  long long value = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    // Clamping at each digit bounds the value and avoids overflow: "150" runs 1, 15, then 100.
    value = std::min<long long>(value * 10 + (text[i] - L'0'), CTipView::kMaxTips);
    ++i;
  }
  if (i == first) return 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  // Trailing characters other than blanks, as in "3x", read 0.
  return i == text.size() ? static_cast<int>(value) : 0;
}

CTipView::~CTipView() {
  if (m_text) {
    StopTimer();
    RemoveWindowSubclass(m_text, &TipTextProc, kSubclassId);
  }
}

bool CTipView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  BuildList();
  m_text = Item(IDC_TIP_TEXT);
  // The view's address is the reference data, so the subclass must be removed before the view
  // goes; the destructor and WM_NCDESTROY remove it.
  if (m_text) SetWindowSubclass(m_text, &TipTextProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  ShowCurrentTip();
  return true;
}

void CTipView::BuildList() {
  CTraceScope trace(L"CTipView::BuildList");
  m_tips.clear();
  m_special = CTip{LoadResourceString(Resources(), IDS_SPECIAL_TIP), LoadResourceString(Resources(), IDS_SPECIAL_TIP_HELP)};
  m_hasSpecial = !m_special.text.empty() && !m_special.help.empty();
  int count = ParseTipCount(LoadResourceString(Resources(), IDS_TIP_COUNT));
  // The special tip counts as one of the tips.
  if (m_hasSpecial && count > 0) --count;
  for (int i = 0; i < count; ++i) {
    CTip tip{LoadResourceString(Resources(), IDS_TIP_FIRST + i), LoadResourceString(Resources(), IDS_TIP_HELP_FIRST + i)};
    // Incomplete tips are dropped, so list positions need not match resource offsets.
    if (!tip.text.empty() && !tip.help.empty()) m_tips.push_back(std::move(tip));
  }
  m_specialListed = false;
  m_index = 0;
  trace.Write(L"tips %u, special %d\n", static_cast<unsigned>(m_tips.size()), m_hasSpecial ? 1 : 0);
}

void CTipView::Stop() {
  CStatusBand::Stop();
  StopTimer();
}

bool CTipView::Show(bool show) {
  const bool old = CStatusBand::Show(show);
  // Only a change from hidden to shown restarts the timer; hiding stops it and returns to the
  // first tip.
  if (show && !old) {
    StartTimer();
  } else if (!show) {
    StopTimer();
    m_index = 0;
    ShowCurrentTip();
  }
  return old;
}

void CTipView::StartTimer() {
  m_ticks = 0;
  if (m_text) SetTimer(m_text, kTipTimer, kTipTimerMs, nullptr);
}

void CTipView::StopTimer() {
  if (m_text) KillTimer(m_text, kTipTimer);
}

void CTipView::SetTipsShown(bool shown) {
  m_tipsShown = shown;
  int folded = FullHeight();
  for (int id : kTipRowIds)
    if (OffsetOf(id) >= 0) folded = std::min(folded, OffsetOf(id));
  SetHeight(shown ? FullHeight() : folded);
  ShowCurrentTip();
}

void CTipView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) {
  const CPMJobRecord& r = progress.record;
  // With 10 seconds left this is set, and OnTick then holds the current tip.
  m_remainShort = progress.valid && r.dwRemainingTimeValid && r.dwRemainingTime <= kShortRemainSeconds;

  if (progress.valid && status && status->IsRecordPresent() && m_hasSpecial) {
    const StatusBuff& record = status->GetStatusBuff();
    // The special tip joins on any low-ink bit but leaves only when warning and ink state bits are
    // both zero.
    if (!m_specialListed && (record.warningBits & kLowInkWarnings)) {
      m_tips.push_back(m_special);
      m_specialListed = true;
    } else if (m_specialListed && record.warningBits == 0 && record.inkStateBits == 0) {
      m_tips.pop_back();  // the special tip is always the last
      m_specialListed = false;
      // If the special tip was showing, the index now lies past the end and wraps to 0.
      if (m_index >= m_tips.size()) m_index = 0;
    }
  }

  // Job id 0 and repeated reports of the same job do not move the tip.
  if (progress.valid && r.dwJobId != 0 && r.dwJobId != m_jobId) {
    m_jobId = r.dwJobId;
    ChangeNextTip();
    m_ticks = 0;
  }
  ShowCurrentTip();
}

void CTipView::OnTick() {
  if (++m_ticks < kTicksPerTip) return;
  m_ticks = 0;
  // Five 3-second ticks give 15 seconds per tip; a held tip waits another full five ticks.
  if (!m_remainShort) ChangeNextTip();
}

void CTipView::ChangeNextTip() {
  if (m_tips.empty()) return;
  m_index = m_index + 1 < m_tips.size() ? m_index + 1 : 0;
  ShowCurrentTip();
}

void CTipView::ShowCurrentTip() {
  const CTip* tip = CurrentTip();
  if (m_text) {
    const std::wstring& text = tip ? tip->text : std::wstring();
    wchar_t current[1024];
    const int n = GetWindowTextW(m_text, current, 1024);
    // Setting the text only on a change spares a redraw on every status update.
    if (text != std::wstring(current, n > 0 ? n : 0)) SetWindowTextW(m_text, text.c_str());
  }
  const bool rows = m_tipsShown;
  ShowControl(IDC_TIP_TEXT, rows);
  // An empty list hides the icon and leaves the help button shown but disabled.
  ShowControl(IDC_TIP_ICON, rows && tip);
  ShowControl(IDC_TIP_HELP_BTN, rows);
  EnableControl(IDC_TIP_HELP_BTN, tip != nullptr);
}

LRESULT CALLBACK CTipView::TipTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
  auto* self = reinterpret_cast<CTipView*>(data);
  if (message == WM_TIMER && wParam == kTipTimer) {
    self->OnTick();
    return 0;
  }
  if (message == WM_NCDESTROY) {
    KillTimer(hwnd, kTipTimer);
    RemoveWindowSubclass(hwnd, &TipTextProc, kSubclassId);
    // Nulling m_text keeps the destructor and StopTimer off the destroyed control.
    self->m_text = nullptr;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}
