/*
 * Drives Win32 windows from tests: a per-process test desktop (a sized virtual one under Wine),
 * message pumps that pass keyboard navigation to the dialogs hosted on the calling thread, waits
 * for an idle queue or finished painting, a dialog host that records notifications, posted key and
 * mouse input, pixel captures, a GDI object count and a search for a thread's dialogs. CDialogHost
 * puts its window in a thread-local list that DispatchOne consults, so Pump, PumpUntil and
 * WaitIdle must run on the thread that made the dialog. Captures hold pixels as 0x00RRGGBB, top
 * row first.
 */
#include "gui_harness.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace stmtest::gui {

namespace {

// Dialogs open on this thread, for IsDialogMessage.
std::vector<HWND>& OpenDialogs() {
  // Per thread, since a thread pumps only its own queue and IsDialogMessage must run on the
  // dialog's thread.
  static thread_local std::vector<HWND> dialogs;
  return dialogs;
}

void DispatchOne(MSG& msg) {
  for (HWND dialog : OpenDialogs())
    if (IsWindow(dialog) && IsDialogMessageW(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Only Wine's ntdll exports wine_get_version.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine makes a desktop virtual when HKCU\Software\Wine\Explorer\Desktops
// gives a size for its name; the value is read when the desktop's first
// window appears, and dropped again when the program ends.
class CTestDesktop {
 public:
  CTestDesktop() {
    // Outside Wine no desktop is made and every thread stays where it is.
    if (!RunningOnWine()) {
      m_ok = true;
      return;
    }
    // Named by process id, so test processes running side by side get separate desktops.
    m_name = L"stmtest-" + std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSizesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      const wchar_t size[] = L"1024x768";
      // sizeof includes the terminator, as REG_SZ expects: 9 characters and a null make 20 bytes.
      RegSetValueExW(key, m_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(size), sizeof(size));
      RegCloseKey(key);
    }
    m_desktop = CreateDesktopW(m_name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // The constructing thread moves onto the desktop; a failed creation or switch leaves Ok false.
    m_ok = m_desktop && SetThreadDesktop(m_desktop);
  }
  ~CTestDesktop() {
    // An empty name means no registry value was written.
    if (m_name.empty()) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSizesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, m_name.c_str());
      RegCloseKey(key);
    }
    // The desktop handle stays with the process: its thread may still use it.
  }
  bool Ok() const { return m_ok; }
  const std::wstring& Name() const { return m_name; }
  HDESK Handle() const { return m_desktop; }

 private:
  static constexpr wchar_t kSizesKey[] = L"Software\\Wine\\Explorer\\Desktops";
  std::wstring m_name;
  HDESK m_desktop = nullptr;
  bool m_ok = false;
};

CTestDesktop& TheTestDesktop() {
  // Built by whichever thread first asks, and that thread is moved onto the desktop by the
  // constructor.
  static CTestDesktop desktop;
  return desktop;
}

}  // namespace

bool EnterTestDesktop() {
  CTestDesktop& desktop = TheTestDesktop();
  // Outside Wine this returns true with nothing to join; a failed setup returns false.
  if (!desktop.Ok() || desktop.Handle() == nullptr) return desktop.Ok();
  // The desktop's creator is on it; every further thread joins it once.
  thread_local bool entered = false;
  // A failed switch is tried again on the thread's next call.
  if (!entered) entered = SetThreadDesktop(desktop.Handle()) != FALSE;
  return entered;
}

std::wstring TestDesktopName() {
  EnterTestDesktop();
  return TheTestDesktop().Name();
}

HMODULE SampleResources() {
  // Loaded once per process and kept; null when the library cannot be loaded.
  static HMODULE module = LoadLibraryW((ProgramFolder() + L"sxres.dll").c_str());
  return module;
}

void Pump(DWORD ms) {
  // The condition never holds, so this pumps for the whole time.
  PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
  // Unsigned tick differences stay right across a counter wrap.
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchOne(msg);
      // Tested after each message so the pump stops as soon as one made the condition true,
      // leaving later messages queued.
      if (done()) return true;
    }
    if (done()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= limitMs) return false;
    // Sleeps at most 5 ms or the time left, so a condition changed by another thread is seen soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(5, limitMs - elapsed), QS_ALLINPUT);
  }
}

bool WaitIdle(DWORD limitMs) {
  const DWORD start = GetTickCount();
  int quiet = 0;
  // Idle means two rounds in a row, about 10 ms apart, with no non-timer message handled and none
  // queued.
  while (GetTickCount() - start < limitMs) {
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A timer of the thread fires again and again: it is handled, but it
      // does not count as work, or a 20 ms timer keeps the thread from ever
      // looking idle on a slow machine.
      if (msg.message != WM_TIMER) any = true;
      DispatchOne(msg);
    }
    // The high word lists the kinds of messages now in the queue; timers are left out, as above.
    const DWORD pending = HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER));
    if (!any && pending == 0) {
      if (++quiet >= 2) return true;
    } else {
      quiet = 0;
    }
    Sleep(10);
  }
  return false;
}

namespace {

bool NothingToPaint(HWND window) {
  // Nonzero when the window still has an update region.
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  // Any child, at any depth, with something left to paint makes the answer false.
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (!NothingToPaint(child)) return false;
  return true;
}

}  // namespace

bool WaitPainted(HWND window, DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (!NothingToPaint(window)) {
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(10);
  }
  // The update region goes at the start of the painting; the window's thread
  // answers this only once the painting has returned.
  DWORD_PTR answer = 0;
  const DWORD spent = GetTickCount() - start;
  // The send gets at least 1 ms: with a 1000 ms limit and 1200 ms spent the timeout is 1.
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, spent >= limitMs ? 1 : limitMs - spent, &answer) != 0;
}

CDialogHost::CDialogHost(HMODULE module, int templateId, COLORREF background) {
  EnterTestDesktop();
  if (background != CLR_INVALID) m_brush = CreateSolidBrush(background);
  // this travels as the init parameter; messages that come before WM_INITDIALOG find no pointer
  // and get FALSE.
  m_hwnd = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), nullptr, &CDialogHost::Proc,
                              reinterpret_cast<LPARAM>(this));
  if (!m_hwnd) return;
  // Listed so the pumps of this thread give it keyboard navigation.
  OpenDialogs().push_back(m_hwnd);
  // SWP_NOSIZE makes the zero size be ignored; only the position changes.
  SetWindowPos(m_hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
  ShowWindow(m_hwnd, SW_SHOW);
  SetForegroundWindow(m_hwnd);
  UpdateWindow(m_hwnd);
}

CDialogHost::~CDialogHost() {
  if (m_hwnd) {
    auto& open = OpenDialogs();
    // Taken off the list before destruction, so the pump stops routing to it.
    open.erase(std::remove(open.begin(), open.end(), m_hwnd), open.end());
    DestroyWindow(m_hwnd);
    // Lets the destruction messages be handled; a miss is reported but does not stop the test.
    EXPECT_TRUE(WaitIdle()) << "the dialog's closing messages";
  }
  // Deleted only after the window is gone, as Proc hands this brush out for painting.
  if (m_brush) DeleteObject(m_brush);
}

std::vector<HWND> CDialogHost::ItemsOfClass(const char* className) const {
  std::vector<HWND> found;
  // Direct children only.
  for (HWND child = GetWindow(m_hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64];
    // Case-insensitive; a class name longer than 63 characters is cut off and cannot match.
    if (GetClassNameA(child, name, sizeof(name)) > 0 && lstrcmpiA(name, className) == 0) found.push_back(child);
  }
  return found;
}

std::vector<CDialogHost::Note> CDialogHost::Notes(UINT message) const {
  std::vector<Note> out;
  for (const Note& n : m_notes)
    if (n.message == message) out.push_back(n);
  return out;
}

INT_PTR CALLBACK CDialogHost::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<CDialogHost*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
      // Every command, scroll and notification is only recorded with its tick time; nothing is
      // done for it here.
      self->m_notes.push_back(Note{message, wParam, lParam, GetTickCount()});
      return TRUE;
    case WM_CTLCOLORDLG:
      // Without a brush, FALSE leaves the default background.
      return self->m_brush ? reinterpret_cast<INT_PTR>(self->m_brush) : FALSE;
    case WM_CTLCOLORSTATIC:
      if (!self->m_brush) return FALSE;
      // Transparent text mode lets static text sit on the brush's colour.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(self->m_brush);
    default:
      return FALSE;
  }
}

void PostKey(HWND target, UINT vk, bool down, bool repeat) {
  // Repeat count 1 in the low word, scan code from bit 16.
  LPARAM lParam = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
  // VK_PRIOR to VK_DOWN covers page up and down, end, home and the arrows; these, Insert and
  // Delete get the extended-key bit 24.
  if ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE) lParam |= 1 << 24;  // extended
  // A key-up sets the previous-state bit 30 and transition bit 31; a repeated key-down sets only
  // bit 30.
  if (!down) lParam |= (1u << 30) | (1u << 31);
  else if (repeat) lParam |= 1 << 30;
  // Casting through LONG sign-extends bit 31 on 64-bit builds, so a key-up's lParam reads as
  // negative.
  PostMessageW(target, down ? WM_KEYDOWN : WM_KEYUP, vk, static_cast<LPARAM>(static_cast<LONG>(lParam)));
}

void PostMouse(HWND target, UINT message, int x, int y, WPARAM keys) {
  // Each coordinate is masked to 16 bits, so x = -1 becomes 0xFFFF and reads back as -1 with a
  // signed word.
  PostMessageW(target, message, keys, MAKELPARAM(x & 0xFFFF, y & 0xFFFF));
}

COLORREF CCapture::At(int x, int y) const {
  // Outside the picture the answer is CLR_INVALID.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  const uint32_t p = m_pixels[size_t(y) * m_width + x];
  // Pixels are 0x00RRGGBB; RGB builds the COLORREF's reversed order.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

CCapture CCapture::Crop(int x, int y, int width, int height) const {
  // Clamped to the picture: in a 100-wide capture, Crop(90, 0, 30, 10) keeps columns 90 to 99, a
  // 10-wide result; a crop fully outside comes out empty.
  const int x0 = std::clamp(x, 0, m_width);
  const int y0 = std::clamp(y, 0, m_height);
  const int x1 = std::clamp(x + width, x0, m_width);
  const int y1 = std::clamp(y + height, y0, m_height);
  CCapture out(x1 - x0, y1 - y0);
  for (int row = y0; row < y1; ++row)
    std::copy_n(&m_pixels[size_t(row) * m_width + x0], x1 - x0, &out.m_pixels[size_t(row - y0) * out.m_width]);
  return out;
}

namespace {

CCapture CaptureFrom(HDC source, int width, int height) {
  if (!source || width <= 0 || height <= 0) return {};
  CCapture capture(width, height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, matching the row order of the pixels.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(source);
  if (dib && mem && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // Makes sure the BitBlt is finished before its bits are read.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    // The top byte of a 32-bit DIB has no meaning here and is cleared, so pixels compare as plain
    // colours.
    for (size_t i = 0; i < size_t(width) * height; ++i) capture.Bits()[i] = p[i] & 0xFFFFFF;
    // The old bitmap goes back before the DIB is deleted.
    SelectObject(mem, old);
  } else {
    capture = CCapture();
  }
  if (mem) DeleteDC(mem);
  if (dib) DeleteObject(dib);
  return capture;
}

}  // namespace

CCapture CaptureClient(HWND hwnd) {
  RECT rc;
  if (!GetClientRect(hwnd, &rc)) return {};
  HDC dc = GetDC(hwnd);
  // A client rectangle starts at 0,0, so right and bottom are the size.
  CCapture capture = CaptureFrom(dc, rc.right, rc.bottom);
  ReleaseDC(hwnd, dc);
  return capture;
}

CCapture CaptureWindow(HWND hwnd) {
  RECT rc;
  if (!GetWindowRect(hwnd, &rc)) return {};
  // The window DC takes in the frame and caption as well as the client area.
  HDC dc = GetWindowDC(hwnd);
  CCapture capture = CaptureFrom(dc, rc.right - rc.left, rc.bottom - rc.top);
  ReleaseDC(hwnd, dc);
  return capture;
}

namespace {

// Wine's GDI handle table (one 24-byte entry per handle; a type of 0 marks a
// free slot), reached through the process environment block. Wine keeps one
// table per process.
int CountGdiHandleTable() {
#ifdef _WIN64
  struct Entry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
  };
  static_assert(sizeof(Entry) == 24);
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION info{};
  // -1 when the process information cannot be read.
  if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof(info), nullptr) != 0) return -1;
  const auto* peb = reinterpret_cast<const char*>(info.PebBaseAddress);
  const auto* table = *reinterpret_cast<const Entry* const*>(peb + 0xF8);
  if (!table) return -1;
  int count = 0;
  // Every one of the 65536 entries is looked at; each with a nonzero type is counted.
  for (int i = 0; i < 0x10000; ++i)
    if (table[i].type != 0) ++count;
  return count;
#else
  // Without 64-bit layout the table cannot be read, so the count is unknown.
  return -1;
#endif
}

}  // namespace

int GdiObjectCount() {
  const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // A zero count is taken as not supported and falls back to the table.
  if (n != 0) return static_cast<int>(n);
  return CountGdiHandleTable();
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  // Each channel is compared on its own: with tolerance 8, RGB(100,100,100) and RGB(106,95,100)
  // are near.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

HWND DialogOfThread(DWORD threadId, int childId, bool visibleOnly, HWND exclude) {
  struct Find {
    int childId;
    bool visibleOnly;
    HWND exclude;
    HWND found;
  } find{childId, visibleOnly, exclude, nullptr};
  // Only top-level windows of the thread are visited; the first dialog that passes the class,
  // exclusion, child and visibility tests is returned, or null.
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Find*>(param);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32770") != 0 || window == f->exclude) return TRUE;
        if (f->childId != 0 && GetDlgItem(window, f->childId) == nullptr) return TRUE;
        if (f->visibleOnly && !IsWindowVisible(window)) return TRUE;
        f->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace stmtest::gui
