/*
 * Runs the step guide as a modal dialog. DoModal reads and parses the guide resource first, so
 * OnInitDialog and ShowPage can rely on m_guide. OnInitDialog records where the template places
 * the text and frames, then shows page 0. Each ShowPage refills the text, restarts the frame
 * animation, moves the text, and sets buttons and focus from the page flags. DialogProc steps
 * m_page back or forward through ShowPage.
 */
#include "core/statuswindow/stepguidedlg.h"

#include <string>
#include <vector>

#include "core/controls/picturecontrol.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

namespace {

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures the result; the explicit length means no terminator is counted or
  // written.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

RECT ItemRect(HWND dialog, int id) {
  RECT rect = {};
  HWND item = GetDlgItem(dialog, id);
  if (item != nullptr) {
    GetWindowRect(item, &rect);
    // Converts screen coordinates to the dialog's client area; a missing control leaves an
    // all-zero rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

}  // namespace

CStepGuideDlg::CStepGuideDlg(HWND owner, HMODULE resources, HRSRC guide)
    : CDialogBase(owner, resources, IDD_STEP_GUIDE), m_resources(resources), m_resource(guide) {}

CStepGuideDlg::~CStepGuideDlg() = default;

bool CStepGuideDlg::ReadGuide() {
  CTraceScope trace(L"CStepGuideDlg::ReadGuide");
  if (m_resources == nullptr || m_resource == nullptr) {
    trace.Write(L"Error : no guide resource\n");
    return false;
  }
  HGLOBAL loaded = LoadResource(m_resources, m_resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // Parse copies what it needs, so nothing refers to the locked bytes after this call.
  const DWORD size = SizeofResource(m_resources, m_resource);
  if (bytes == nullptr || size == 0) {
    trace.Write(L"Error : guide resource not loaded\n");
    return false;
  }
  m_guide = stepguide::Parse(static_cast<const uint8_t*>(bytes), size);
  if (!m_guide) {
    trace.Write(L"Error : guide resource of %lu bytes is not a step guide\n", static_cast<unsigned long>(size));
    return false;
  }
  trace.Write(L"Pages : %u\n", static_cast<unsigned>(m_guide->pages.size()));
  return true;
}

INT_PTR CStepGuideDlg::DoModal() {
  // OnInitDialog dereferences m_guide without checking, so the guide must be read before the
  // window exists.
  if (!ReadGuide()) return IDCANCEL;
  return Run();
}

BOOL CStepGuideDlg::OnInitDialog() {
  const std::wstring caption = FromAnsi(m_guide->caption);
  if (!caption.empty()) SetWindowTextW(Hwnd(), caption.c_str());
  m_textRect = ItemRect(Hwnd(), IDC_GUIDE_TEXT);
  m_framesRect = ItemRect(Hwnd(), IDC_GUIDE_FRAMES);
  m_frames = CPictureControl::Attach(GetDlgItem(Hwnd(), IDC_GUIDE_FRAMES), nullptr, m_resources,
                                     {GUIDE_FRAME_WIDTH, GUIDE_FRAME_HEIGHT});
  ShowPage(0);
  // Templates need not be visible by themselves; the first page is ready.
  ShowWindow(Hwnd(), SW_SHOW);
  return FALSE;  // the page chose the focus
}

void CStepGuideDlg::ShowItem(int id, bool shown, bool enabled) {
  HWND item = GetDlgItem(Hwnd(), id);
  if (item == nullptr) return;
  EnableWindow(item, enabled ? TRUE : FALSE);
  ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

void CStepGuideDlg::ShowPage(size_t index) {
  CTraceScope trace(L"CStepGuideDlg::ShowPage");
  if (!m_guide || index >= m_guide->pages.size()) return;
  m_page = index;
  const stepguide::Page& page = m_guide->pages[index];
  trace.Write(L"Page %u : text %u, %u frames from %u, flags 0x%X\n", static_cast<unsigned>(index), page.textId,
              page.frameCount, page.firstFrame, page.flags);

  SetDlgItemTextW(Hwnd(), IDC_GUIDE_TEXT, LoadResourceString(m_resources, page.textId).c_str());

  std::vector<int> frames;
  // Frame numbers stop at 0xFFFF: a firstFrame of 0xFFFE with 5 frames yields only 65534 and
  // 65535.
  for (unsigned i = 0; i < page.frameCount && page.firstFrame + i <= 0xFFFF; ++i)
    frames.push_back(static_cast<int>(page.firstFrame + i));
  if (m_frames != nullptr) m_frames->ShowFrames(frames, kFrameIntervalMs);
  // Frames the library lacks are left out; with none the control hides.
  const bool hasFrames = m_frames != nullptr && !m_frames->Frames().empty();
  ShowItem(IDC_GUIDE_FRAMES, hasFrames, true);
  // Without frames the text takes their room too.
  const RECT& text = m_textRect;
  // Only the left edge moves: without frames, the text starts at the frames' left and keeps its
  // own right, top and bottom.
  const LONG left = hasFrames ? text.left : m_framesRect.left;
  if (HWND textItem = GetDlgItem(Hwnd(), IDC_GUIDE_TEXT))
    MoveWindow(textItem, left, text.top, text.right - left, text.bottom - text.top, TRUE);

  const bool last = (page.flags & stepguide::kLastPage) != 0;
  const bool next = (page.flags & stepguide::kNextPage) != 0;
  // Finish shows only on the last page. Next shows on every other page but is enabled only with
  // kNextPage, so a middle page without that flag blocks forward moves.
  ShowItem(IDOK, last, last);
  ShowItem(IDC_GUIDE_NEXT, !last, !last && next);
  // Back always shows, but it is disabled on page 0 even when the flag is set.
  ShowItem(IDC_GUIDE_BACK, true, (page.flags & stepguide::kBackAllowed) != 0 && index > 0);
  const bool cancel = (page.flags & stepguide::kCancelShown) != 0;
  ShowItem(IDC_GUIDE_CANCEL, cancel, cancel);

  // The default button: finish on the last page, else next. The focus goes
  // there on the first and the last page, and whenever the focused button
  // has just been hidden or disabled.
  const int defaultId = last ? IDOK : IDC_GUIDE_NEXT;
  SendMessageW(Hwnd(), DM_SETDEFID, defaultId, 0);
  HWND focus = GetFocus();
  const bool focusLost = focus == nullptr || !IsWindowVisible(focus) || !IsWindowEnabled(focus);
  if (index == 0 || last || focusLost) {
    HWND target = GetDlgItem(Hwnd(), defaultId);
    // When the default button is missing or disabled, the focus goes to the dialog's first tab
    // stop instead.
    if (target == nullptr || !IsWindowEnabled(target)) target = GetNextDlgTabItem(Hwnd(), nullptr, FALSE);
    // TRUE in lParam makes WM_NEXTDLGCTL take wParam as the control's handle.
    if (target != nullptr) SendMessageW(Hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  }
}

INT_PTR CStepGuideDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_GUIDE_BACK:
        // Both moves are bounds-checked, so a click at either end changes nothing.
        if (m_page > 0) ShowPage(m_page - 1);
        return TRUE;
      case IDC_GUIDE_NEXT:
        if (m_guide && m_page + 1 < m_guide->pages.size()) ShowPage(m_page + 1);
        return TRUE;
      case IDC_GUIDE_CANCEL:
        // Ends with IDC_GUIDE_CANCEL, which differs from the IDCANCEL that DoModal returns when
        // the guide cannot be read.
        EndLoop(IDC_GUIDE_CANCEL);
        return TRUE;
      default:
        break;
    }
  }
  // Every other message and command, IDOK included, goes to CDialogBase.
  return CDialogBase::DialogProc(message, wParam, lParam);
}
