/*
 * Fills the progress band from the job record the window copied from its meter; the printer status
 * is ignored. Initialize attaches the bar, the looping printer animation and the ink-order link,
 * hides the link and disables the job buttons. SetViewStatus empties the fields when there is no
 * job. Otherwise it writes sheets, remaining time, bar position, paper lines and the pause label.
 * It keeps the job ID, the paused state and the paper codes across calls, so the buttons come back
 * on a new job or when a pause takes effect, and the paper text is rebuilt only when the codes
 * change.
 */
#include "core/statuswindow/progressview.h"

#include <algorithm>
#include <iterator>

#include "core/controls/fittedtext.h"
#include "core/status/printerstatus.h"
#include "core/statuswindow/statusres.h"
#include "foundation/resstring.h"

namespace {

// Bounded by capacity, so an unterminated field is not overrun.
std::wstring FieldText(const wchar_t* field, size_t capacity) { return std::wstring(field, wcsnlen(field, capacity)); }

// A pattern of the resource library filled with numbers; empty when the
// string is missing.
std::wstring Pattern(HINSTANCE resources, UINT id, std::initializer_list<long long> numbers) {
  const std::wstring pattern = LoadResourceString(resources, id);
  if (pattern.empty()) return pattern;
  // At most four numbers fill the pattern; any further ones are dropped.
  std::wstring args[4];
  size_t n = 0;
  for (long long v : numbers)
    if (n < std::size(args)) args[n++] = std::to_wstring(v);
  return FillResourcePattern(pattern, args, n);
}

}  // namespace

bool CProgressView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  m_bar = CBarControl::Attach(Item(IDC_PRN_PROGRESS));
  if (m_bar) m_bar->SetColours(GetSysColor(COLOR_ACTIVECAPTION), RGB(255, 255, 255));
  m_animation = CPictureControl::Attach(Item(IDC_PRN_ANIMATION), init.bitmapLibrary, resources,
                                        SIZE{STATUS_PICTURE_WIDTH, STATUS_PICTURE_HEIGHT});
  if (m_animation) {
    std::vector<int> frames;
    // The frames are consecutive bitmap IDs starting at IDB_PRINTING_FIRST.
    for (int i = 0; i < IDB_PRINTING_FRAMES; ++i) frames.push_back(IDB_PRINTING_FIRST + i);
    m_animation->ShowFrames(frames, 0);
  }
  AddAnimation(m_animation.get());
  m_link = CLinkText::Attach(Item(IDC_PRN_INKORDER), resources);
  ShowControl(IDC_PRN_INKORDER, false);
  // The buttons stay disabled until a record carries a job ID other than the last one seen, which
  // starts at 0.
  EnableJobButtons(false);
  return true;
}

void CProgressView::SetInkOrderAvailable(bool available) {
  m_inkOrder = available;
  // The link shows only when it was requested and the link control was attached.
  ShowControl(IDC_PRN_INKORDER, available && m_link != nullptr);
}

void CProgressView::EnableJobButtons(bool enable) {
  EnableControl(IDC_PRNSTOP_BTN, enable);
  EnableControl(IDC_PRNPAUSE_BTN, enable);
  EnableControl(IDC_PRNCANCEL_BTN, enable);
}

void CProgressView::SetViewStatus(const CPrinterStatus*, const CProgressInfo& progress) {
  const CPMJobRecord& r = progress.record;
  // Without a job the fields are emptied and the bar shows 0 of 100; the remembered job ID and
  // paused state are kept.
  if (!progress.valid) {
    SetFittedText(Item(IDC_PRN_DOCUMENT), L"");
    SetDlgItemTextW(Dialog(), IDC_PRN_PAGES, L"");
    SetDlgItemTextW(Dialog(), IDC_PRN_REMAIN, L"");
    if (m_bar) {
      m_bar->SetRange(0, 100);
      m_bar->SetValue(0);
    }
    return;
  }

  SetFittedText(Item(IDC_PRN_DOCUMENT), FieldText(r.szDocument, std::size(r.szDocument)));

  // Sheets: none while the total is unknown; a printer that reports more
  // done than in total shows the total.
  const DWORD totalSheets = r.dwSheets[1];
  // A done count above the total is capped: 12 done of 10 shows 10 and 10.
  const DWORD doneSheets = std::min(r.dwSheets[0], totalSheets);
  const std::wstring pages = totalSheets > 0 ? Pattern(Resources(), IDS_PAGES, {doneSheets, totalSheets}) : L"";
  SetDlgItemTextW(Dialog(), IDC_PRN_PAGES, pages.c_str());

  std::wstring remain;
  if (r.dwRemainingTimeValid) {
    // From 60 seconds on, whole minutes are shown, truncated: 150 s shows 2 minutes, while 59 s
    // shows 59 seconds.
    remain = r.dwRemainingTime >= 60 ? Pattern(Resources(), IDS_REMAIN_MINUTES, {r.dwRemainingTime / 60})
                                     : Pattern(Resources(), IDS_REMAIN_SECONDS, {r.dwRemainingTime});
  }
  SetDlgItemTextW(Dialog(), IDC_PRN_REMAIN, remain.c_str());

  if (m_bar) {
    const DWORD total = r.dwProgress[1];
    // A total of 0 or above INT_MAX cannot be the bar's int range, so the bar shows 0 of 100.
    // Otherwise the done value is capped at the total.
    if (total < 1 || total > 0x7FFFFFFF) {
      m_bar->SetRange(0, 100);
      m_bar->SetValue(0);
    } else {
      m_bar->SetRange(0, static_cast<int>(total));
      m_bar->SetValue(static_cast<int>(std::min(r.dwProgress[0], total)));
    }
  }

  // The paper text is built on the first job record and whenever any of the three paper codes
  // changes.
  if (!m_paperShown || !std::equal(std::begin(m_paperCodes), std::end(m_paperCodes), std::begin(r.wPaperCodes)))
    SetPaperText(r);

  // The label reads resume while the job is paused and pause otherwise; the button hides when the
  // library lacks the string.
  const std::wstring pause = LoadResourceString(Resources(), (r.dwJobStatus & pm::kStatusPaused) ? IDS_RESUME : IDS_PAUSE);
  SetDlgItemTextW(Dialog(), IDC_PRNPAUSE_BTN, pause.c_str());
  ShowControl(IDC_PRNPAUSE_BTN, !pause.empty());

  const bool paused = (r.dwJobStatus & pm::kStatusPaused) != 0;
  // A new job ID re-enables all three job buttons.
  if (r.dwJobId != m_jobId) {
    m_jobId = r.dwJobId;
    EnableJobButtons(true);
  } else if (paused != m_paused) {
    // The pause or resume the user asked for took effect: the button now
    // offers the opposite and may be pressed again.
    EnableControl(IDC_PRNPAUSE_BTN, true);
  }
  // Stored after the comparison, so the next call can see the pause take effect.
  m_paused = paused;
  // A job that cannot be paused offers no pause.
  if (r.dwJobStatus & pm::kStatusNoPause) EnableControl(IDC_PRNPAUSE_BTN, false);
}

void CProgressView::SetPaperText(const CPMJobRecord& r) {
  // The codes are copied first, so the next update compares against what is shown.
  std::copy(std::begin(r.wPaperCodes), std::end(r.wPaperCodes), std::begin(m_paperCodes));
  m_paperShown = true;
  std::wstring text;
  // A line whose label the library lacks is left out.
  const std::wstring media = LoadResourceString(Resources(), IDS_MEDIA_TYPE);
  if (!media.empty()) text += media + L" : " + FieldText(r.szMediaType, std::size(r.szMediaType)) + L"\r\n";
  const std::wstring size = LoadResourceString(Resources(), IDS_PAPER_SIZE);
  if (!size.empty()) text += size + L" : " + FieldText(r.szPaperSize, std::size(r.szPaperSize)) + L"\r\n";
  SetDlgItemTextW(Dialog(), IDC_PRN_PAPER, text.c_str());
}
