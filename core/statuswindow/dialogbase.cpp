/*
 * Runs a dialog template as a modeless window driven by a GetMessage loop on the calling thread,
 * with the owner disabled meanwhile. SharedDialogProc links the window to its object through
 * GWLP_USERDATA at WM_INITDIALOG, runs the creation hooks, and forwards every message to the
 * virtual DialogProc. EndLoop posts WM_QUIT, and its code becomes Run's answer; Run then
 * re-enables the owner before destroying the window. On double-byte systems the template's old
 * font faces are swapped for the GUI font, which is freed at WM_DESTROY.
 */
#include "core/statuswindow/dialogbase.h"

#include "foundation/diaglog.h"

namespace {

// kAsk defers to SM_DBCSENABLED; the testing hooks force either answer.
enum class DoubleByteOverride { kAsk, kYes, kNo };
DoubleByteOverride g_doubleByte = DoubleByteOverride::kAsk;

bool IsDoubleByteSystem() {
  switch (g_doubleByte) {
    case DoubleByteOverride::kYes: return true;
    case DoubleByteOverride::kNo: return false;
    default: return GetSystemMetrics(SM_DBCSENABLED) != 0;
  }
}

bool IsSubstitutedFace(const wchar_t* face) {
  return lstrcmpiW(face, L"MS Sans Serif") == 0 || lstrcmpiW(face, L"Helv") == 0;
}

// EnumChildWindows callback: TRUE keeps the walk going, and FALSE in WM_SETFONT skips the redraw.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

}  // namespace

namespace dialogbase_testing {
void ForceDoubleByteSystem(bool doubleByte) {
  g_doubleByte = doubleByte ? DoubleByteOverride::kYes : DoubleByteOverride::kNo;
}
void ResetDoubleByteSystem() { g_doubleByte = DoubleByteOverride::kAsk; }
}  // namespace dialogbase_testing

CDialogBase::CDialogBase(HWND owner, HINSTANCE templateModule, int templateId)
    : m_owner(owner), m_templateModule(templateModule), m_templateId(templateId) {}

CDialogBase::~CDialogBase() {
  // A window still open here (the loop was never left normally) must not
  // call back into a destroyed object.
  if (m_hwnd && IsWindow(m_hwnd)) {
    // Clearing the user data first makes SharedDialogProc ignore the messages DestroyWindow still
    // sends.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

INT_PTR CDialogBase::Run() {
  CTraceScope trace(L"CDialogBase::Run");
  // -1 also guards against a second Run while this object's window exists.
  if (m_templateId == 0 || m_hwnd) return -1;

  // Disable the owner only when it was enabled, so that the dialog gives
  // back what it found.
  const bool disabledOwner = m_owner && IsWindow(m_owner) && IsWindowEnabled(m_owner);
  // Disabled before creation so the owner takes no input while the dialog comes up.
  if (disabledOwner) EnableWindow(m_owner, FALSE);

  HWND hwnd = CreateDialogParamW(m_templateModule, MAKEINTRESOURCEW(m_templateId), m_owner, &SharedDialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (!hwnd) {
    trace.Write(L"CreateDialogParam %d : %lu\n", m_templateId, GetLastError());
    if (disabledOwner) EnableWindow(m_owner, TRUE);
    m_hwnd = nullptr;
    return -1;
  }

  INT_PTR code = IDCANCEL;
  m_running = true;
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW answers 0 on WM_QUIT, with EndLoop's code in wParam, and -1 on failure.
    if (got == 0) {
      code = static_cast<INT_PTR>(msg.wParam);
      break;
    }
    if (got == -1) {
      code = -1;
      break;
    }
    // The derived pre-translate goes first, then dialog keyboard navigation, and only unclaimed
    // messages are dispatched.
    if (!PreTranslateMessage(&msg) && !(m_hwnd && IsDialogMessageW(m_hwnd, &msg))) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // m_hwnd is cleared at WM_NCDESTROY, so an outside DestroyWindow ends the loop with the
    // initial IDCANCEL.
    if (!m_hwnd) break;  // destroyed from outside: nothing is left to run
  }
  m_running = false;

  // The owner first, so that activation goes back to it when the dialog
  // disappears.
  if (disabledOwner) EnableWindow(m_owner, TRUE);
  if (m_hwnd) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  trace.Write(L"Run end : %d\n", static_cast<int>(code));
  return code;
}

INT_PTR CDialogBase::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndLoop(IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndLoop(IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void CDialogBase::OnCreate(HWND) {}

BOOL CDialogBase::PreTranslateMessage(MSG*) { return FALSE; }

INT_PTR CDialogBase::DoModal() { return Run(); }

void CDialogBase::OnOK() { EndLoop(IDOK); }

BOOL CDialogBase::OnInitDialog() { return TRUE; }

void CDialogBase::EndLoop(int code) { PostQuitMessage(code); }

INT_PTR CALLBACK CDialogBase::SharedDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialogBase* self = nullptr;
  // lParam here is the object pointer given to CreateDialogParamW. It is stored so later messages
  // find the object, and the hooks run before DialogProc so OnInitDialog sees the final font and
  // position.
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CDialogBase*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
    self->m_hwnd = hwnd;
    self->OnCreate(hwnd);
    self->SubstituteDialogFont();
    self->CentreOnScreen();
  } else {
    self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return FALSE;  // messages before WM_INITDIALOG
  }

  const INT_PTR result = self->DialogProc(message, wParam, lParam);
  if (message == WM_DESTROY) {
    // Freed after DialogProc so the derived class can still use the font during WM_DESTROY.
    self->m_substituteFont.Reset();
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->m_hwnd = nullptr;
  }
  return result;
}

void CDialogBase::SubstituteDialogFont() {
  if (!IsDoubleByteSystem()) return;
  HFONT current = reinterpret_cast<HFONT>(SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  if (!current || GetObjectW(current, sizeof(face), &face) == 0 || !IsSubstitutedFace(face.lfFaceName)) return;
  LOGFONTW gui{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui) == 0) return;
  // lfWidth 0 lets the font mapper choose the width to match the height.
  gui.lfHeight = face.lfHeight;  // the template's size, the system's face
  gui.lfWidth = 0;
  m_substituteFont.Reset(CreateFontIndirectW(&gui));
  if (!m_substituteFont) return;
  const auto font = reinterpret_cast<LPARAM>(m_substituteFont.Get());
  SendMessageW(m_hwnd, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  // The font must reach each child too, since the controls were created with the template's font.
  EnumChildWindows(m_hwnd, &SetChildFont, font);
}

void CDialogBase::CentreOnScreen() {
  RECT rc;
  if (!GetWindowRect(m_hwnd, &rc)) return;
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  // Centred on the primary screen; only the position changes.
  SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
