/*
 * Helpers for the command tests. A shell opener records what would open and answers a set result,
 * with every member locked because the actions call it from their own threads. A message hook runs
 * a function on a window's thread once that thread removes a marked WM_NULL from its queue, which
 * lets a test read window state where it lives. Other helpers read and answer message boxes, load
 * sample resource strings, and list the command files left in the temporary folder.
 */
#include "tests/statuswindow_commands/commands_util.h"

#include <algorithm>
#include <cwchar>

#include "foundation/resstring.h"
#include "tests/support/gui_harness.h"
#include "tests/support/wait_until.h"

namespace cmdtest {

// Registers this object as the shell opener for its whole life; the destructor clears the
// registration.
CRecordingOpener::CRecordingOpener() { shellopen_testing::SetShellOpener(this); }
CRecordingOpener::~CRecordingOpener() { shellopen_testing::SetShellOpener(nullptr); }

void CRecordingOpener::SetResult(INT_PTR result) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_result = result;
}

void CRecordingOpener::SetHelpWindow(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_helpWindow = window;
}

std::vector<std::wstring> CRecordingOpener::Opened() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_opened;
}

void CRecordingOpener::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_opened.clear();
}

// Records the target and returns the result set last, 42 until SetResult changes it.
INT_PTR CRecordingOpener::OpenDocument(HWND, const std::wstring& target) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_opened.push_back(L"document " + target);
  return m_result;
}

HWND CRecordingOpener::OpenHtmlHelp(const std::wstring& file, DWORD context) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_opened.push_back(L"htmlhelp " + file + L" " + std::to_wstring(context));
  return m_helpWindow;
}

// WinHelp is always reported as opened.
bool CRecordingOpener::OpenWinHelp(const std::wstring& file, DWORD context) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_opened.push_back(L"winhelp " + file + L" " + std::to_wstring(context));
  return true;
}

namespace {

// Texts longer than 1023 characters come back truncated.
std::wstring TextOf(HWND hwnd) {
  wchar_t text[1024] = {};
  GetWindowTextW(hwnd, text, 1024);
  return text;
}

}  // namespace

// Polls DialogOfThread until it finds a dialog or the time runs out, which gives null.
HWND WaitForDialogOfThread(DWORD threadId, int childId, HWND exclude, DWORD timeoutMs) {
  HWND found = nullptr;
  stmtest::WaitUntil(
      [&] { return (found = stmtest::gui::DialogOfThread(threadId, childId, true, exclude)) != nullptr; }, timeoutMs);
  return found;
}

namespace {

// The call OnWindowThread runs, and the marker that starts it.
constexpr LPARAM kCallMarker = 0x434D44;
// Both globals are shared with the hook and set only under g_callLock, so one call runs at a time.
const std::function<void()>* g_call = nullptr;
HANDLE g_called = nullptr;

// Checking PM_REMOVE runs the call only when the loop takes the marker, not when it merely peeks.
// Clearing g_call keeps it from running twice.
LRESULT CALLBACK RunCall(int code, WPARAM removed, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_NULL && msg->lParam == kCallMarker &&
      g_call != nullptr) {
    (*g_call)();
    g_call = nullptr;
    SetEvent(g_called);
  }
  return CallNextHookEx(nullptr, code, removed, lParam);
}

std::mutex g_callLock;

}  // namespace

bool OnWindowThread(HWND window, const std::function<void()>& call, DWORD timeoutMs) {
  std::lock_guard<std::mutex> lock(g_callLock);
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // A thread ID of 0 means the window is gone, so nothing is hooked.
  if (thread == 0) return false;
  g_called = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_call = &call;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &RunCall, nullptr, thread);
  PostMessageW(window, WM_NULL, 0, kCallMarker);
  // The call counts as run only when the hook was installed and the event came within the time.
  const bool ran = hook != nullptr && WaitForSingleObject(g_called, timeoutMs) == WAIT_OBJECT_0;
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  // After unhooking, g_call is cleared so a marker arriving late finds nothing to run.
  g_call = nullptr;
  CloseHandle(g_called);
  g_called = nullptr;
  return ran;
}

// A null box gives a result with found false and empty texts.
CMessageBoxSeen AnswerMessageBox(HWND box, int button) {
  CMessageBoxSeen seen;
  if (box == nullptr) return seen;
  seen.found = true;
  seen.caption = TextOf(box);
  // The text is the static with text; the icon the static with SS_ICON.
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Static") != 0) continue;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      const HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
      seen.information = icon != nullptr && icon == LoadIconW(nullptr, IDI_INFORMATION);
    } else if (seen.text.empty()) {
      seen.text = TextOf(child);
    }
  }
  // The click is posted rather than sent, so the test thread never waits on the box's thread.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  return seen;
}

std::wstring ResourceText(UINT id) { return LoadResourceString(stmtest::gui::SampleResources(), id); }

std::vector<std::wstring> CommandFilesInTemp() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((std::wstring(temp) + L"V_S*.tmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileW(find, &data));
  FindClose(find);
  // Sorted so that two snapshots compare equal whatever order the file search returns.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cmdtest
