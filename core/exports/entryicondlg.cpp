/*
 * A dialog that alternates between two bitmaps beside a text, kept to one instance per printer
 * through a named mutex. CreateMutex first asks whether such a dialog is running, then creates the
 * printer's named mutex and hands its handle to the caller. OnInitDialog attaches the controls,
 * loads both bitmaps, shows the first and starts a timer. Each tick swaps the image, and
 * WM_DESTROY stops the timer before the base class handles the message.
 */
#include "core/exports/entryicondlg.h"

#include "core/preferences/prefsres.h"
#include "core/trayreg/trayreg.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

CEntryIconDlg::CEntryIconDlg(HINSTANCE resources, HINSTANCE bitmaps)
    : CDialogBase(nullptr, resources, IDD_ENTRY_ICON), m_pictureModule(bitmaps != nullptr ? bitmaps : resources) {}

CEntryIconDlg::~CEntryIconDlg() = default;

int CEntryIconDlg::MultiEntryIconDlgCheck(const wchar_t* printer) { return IsEntryIconDlgRunning(printer) ? 1 : 0; }

int CEntryIconDlg::CreateMutex(const wchar_t* printer, HANDLE* mutex) {
  CTraceScope trace(L"CEntryIconDlg::CreateMutex");
  if (mutex == nullptr) return 0;
  *mutex = nullptr;
  if (MultiEntryIconDlgCheck(printer) == 1) return 0;
  CScopedHandle created(::CreateMutexW(nullptr, FALSE, EntryIconDlgMutexName(printer).c_str()));
  // ERROR_ALREADY_EXISTS means another holder created the name after the running check, so no
  // handle is passed on and 0 is returned.
  if (!created || GetLastError() == ERROR_ALREADY_EXISTS) {
    trace.Write(L"CreateMutex : %lu\n", GetLastError());
    return 0;
  }
  *mutex = created.Detach();
  return 1;
}

void CEntryIconDlg::AttachControls() {
  m_picture = GetDlgItem(Hwnd(), IDC_ENTRY_PICTURE);
  m_text = GetDlgItem(Hwnd(), IDC_ENTRY_TEXT);
  // Zero size with no flags loads each bitmap at its own size; ShowImage only uses indexes 0 and
  // 1.
  m_images[0].Reset(LoadImageW(m_pictureModule, MAKEINTRESOURCEW(IDB_PREVIEW_FIRST), IMAGE_BITMAP, 0, 0, 0));
  m_images[1].Reset(LoadImageW(m_pictureModule, MAKEINTRESOURCEW(IDB_PREVIEW_OFF), IMAGE_BITMAP, 0, 0, 0));
}

void CEntryIconDlg::ShowImage(int index) {
  // Recorded even without a picture control, so the timer's alternation still advances.
  m_image = index;
  if (m_picture == nullptr) return;
  SendMessageW(m_picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_images[index].Get()));
  // The picture's area inside whatever border the template gives it.
  RECT window{}, client{};
  GetWindowRect(m_picture, &window);
  GetClientRect(m_picture, &client);
  // Border size is the window size minus the client size. For example, a window 104 wide with a
  // client 100 wide gives 4, so the client area ends up exactly kPictureWidth by kPictureHeight.
  const int borderX = (window.right - window.left) - client.right;
  const int borderY = (window.bottom - window.top) - client.bottom;
  SetWindowPos(m_picture, nullptr, 0, 0, kPictureWidth + borderX, kPictureHeight + borderY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CEntryIconDlg::OnInitDialog() {
  CTraceScope trace(L"CEntryIconDlg::OnInitDialog");
  HWND hwnd = Hwnd();
  AttachControls();
  ShowImage(0);
  SetTimer(hwnd, kAnimationTimer, kAnimationPeriodMs, nullptr);
  const std::wstring text = LoadResourceString(TemplateModule(), IDS_ENTRY_ICON_TEXT);
  if (m_text != nullptr && !text.empty()) SetWindowTextW(m_text, text.c_str());
  ShowWindow(hwnd, SW_SHOW);
  // Asked from a program in the background, the dialog still comes to the
  // front: at least above the other windows, without taking the focus.
  if (!SetForegroundWindow(hwnd)) {
    trace.Write(L"SetForegroundWindow refused\n");
    // Making the window topmost and then not topmost raises it to the top of the z-order without
    // activating it.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

INT_PTR CEntryIconDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kAnimationTimer) {
        // Alternates 0 and 1 on every tick.
        ShowImage(m_image == 0 ? 1 : 0);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      KillTimer(Hwnd(), kAnimationTimer);
      break;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
