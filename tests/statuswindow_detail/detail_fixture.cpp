/*
 * Runs the status window's PrStartView on a thread of its own and records what the window shows
 * after it handles each status result, watchdog call, progress notification, wait or timer. A
 * WH_GETMESSAGE hook on that thread hands every removed message to a CHandledJournal. The journal
 * snapshots the window (title, ShownType, remaining time) only when the thread takes its next
 * message, which is when the previous one has been handled. CWindowRun::Window finds the dialog
 * and then waits, through a second hook and a posted marker, until the window's loop runs.
 * CDetailPrinter builds the throw-away driver and its monitoring key, and the free helpers build
 * replies and read the window's controls.
 */
#include "tests/statuswindow_detail/detail_fixture.h"

#include <cstdio>

#include "core/include/monicore.h"
#include "core/progress/pmjobrecord.h"
#include "core/status/statusinfo.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/watchdog.h"
#include "foundation/datreader.h"
#include "foundation/jobinfoblock.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"
#include "tests/support/test_paths.h"

namespace detailtest {

namespace {

// The family's two cartridges: black (kind 1) and colour (kind 3).
const Bytes kInks = statustest::InkField(3, {{1, 1, 70}, {3, 2, 45}});

// A marker posted to the window: seen by a message hook once the window's
// thread takes messages from its queue, i.e. runs its loop.
constexpr LPARAM kLoopMarker = 0x5354;
// Global because a hook procedure gets no context; it is set only while WaitForLoop runs, and the
// hook signals it from the window's thread.
HANDLE g_loopSeen = nullptr;

// Signals only for this fixture's WM_NULL marker and passes every message on, so the window itself
// sees no difference.
LRESULT CALLBACK WatchLoop(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && msg->message == WM_NULL && msg->lParam == kLoopMarker) SetEvent(g_loopSeen);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hook is installed before the marker is posted, so the thread cannot take the marker unseen;
// the return value is whether it was taken within timeoutMs.
bool WaitForLoop(DWORD threadId, HWND window, DWORD timeoutMs) {
  g_loopSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &WatchLoop, nullptr, threadId);
  PostMessageW(window, WM_NULL, 0, kLoopMarker);
  const bool seen = WaitForSingleObject(g_loopSeen, timeoutMs) == WAIT_OBJECT_0;
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  CloseHandle(g_loopSeen);
  g_loopSeen = nullptr;
  return seen;
}

// The journal of the status window's thread, for the hook below.
thread_local CHandledJournal* t_journal = nullptr;
// Posted after each watched message so that the thread takes one more
// message once it has handled it, even when the window goes quiet.
constexpr LPARAM kHandledMarker = 0x4A52;

// WH_GETMESSAGE also fires for peeks that leave the message queued, so only PM_REMOVE counts;
// otherwise one message could be journaled twice.
LRESULT CALLBACK WatchHandled(int code, WPARAM removed, LPARAM lParam) {
  if (code == HC_ACTION && removed == PM_REMOVE && t_journal != nullptr)
    t_journal->Taken(*reinterpret_cast<const MSG*>(lParam));
  return CallNextHookEx(nullptr, code, removed, lParam);
}

// Only these messages get a journal entry; any other taken message, the markers included, only
// flushes the previous entry.
bool Watched(UINT message) {
  switch (message) {
    case WM_RESULT_QVDEVICEID:
    case WM_RESULT_QVSTCHANNEL:
    case WM_RESULT_QVSTATUS:
    case WM_WATCHDOG_EMERGENCY:
    case WM_PROGRESSIF_STATUS:
    case WM_PROGRESSIF_WAIT:
    case WM_TIMER:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CHandledJournal::Taken(const MSG& msg) {
  // The thread takes the next message only once it has handled the one
  // before (a nested loop of the handler counts as done with it).
  Flush();
  // Only a window with the band marker child, which is the status window, is journaled; messages
  // to its controls, message boxes or other dialogs are skipped.
  if (!Watched(msg.message) || msg.hwnd == nullptr || GetDlgItem(msg.hwnd, IDC_BAND_MARKER_FIRST) == nullptr) return;
  m_pending = msg.hwnd;
  // Title, type and remain stay empty here; Flush fills them in after the handler has run.
  m_next = CHandled{msg.message, msg.wParam, {}, 0, {}};
  // The marker guarantees one more take, and so a Flush of this entry, even if nothing else
  // arrives.
  PostMessageW(msg.hwnd, WM_NULL, 0, kHandledMarker);
}

// Runs on the window's thread, so m_pending and m_next need no lock; only the push is guarded,
// because Entries is read from the test thread.
void CHandledJournal::Flush() {
  if (m_pending == nullptr) return;
  m_next.title = ItemText(m_pending, IDC_STATUS_TITLE);
  m_next.type = ShownType(m_pending);
  m_next.remain = ItemText(m_pending, IDC_PRN_REMAIN);
  m_pending = nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries.push_back(m_next);
}

std::vector<CHandled> CHandledJournal::Entries() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_entries;
}

// Two upper-case digits per byte, for example {0x0A, 0xFF} gives "0AFF"; the 4-char buffer holds
// two digits and the terminator.
std::string HexText(const Bytes& bytes) {
  std::string text;
  char pair[4];
  for (uint8_t b : bytes) {
    snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

// Same ink field as the other replies, so only the status fields differ between them.
std::string ReadyReply() { return HexText(statustest::St2().Field(0x01, {0x04}).Field(0x0F, kInks).Build()); }
std::string PaperJamReply() {
  return HexText(statustest::St2().Field(0x01, {0x00}).Field(0x02, {0x04}).Field(0x0F, kInks).Build());
}
std::string PaperOutReply() {
  return HexText(statustest::St2().Field(0x01, {0x00}).Field(0x02, {0x06}).Field(0x0F, kInks).Build());
}

// The fixed driver lines come first and the setup's lines are appended, so a test adds to the
// defaults rather than replacing them.
CDetailPrinter::CDetailPrinter(const std::string& name, const PrinterSetup& setup) {
  stmtest::TrayDriverSetup tray;
  tray.installLines =
      "REGENTER=DRV,QVAPI32,\"QVAPI.DLL\"\r\n"
      "REGENTER=DRV,LocalMonitoringTimer,\"1,1\"\r\n"
      "REGENTER=DRV,NetworkMonitoringTimer,\"1,1\"\r\n"
      "REGENTER=DRV,ProgressDllName,\"sxpgi.dll\"\r\n" +
      setup.installLines;
  tray.languageLines = "WAVRES=sxsound.dll\r\n" + setup.languageLines;
  tray.helpFile = setup.helpFile;
  tray.dataLines = setup.dataLines;
  // Notification switches: errors of classes 3 and 12 and the
  // communication errors pop up; normal statuses (class 1) do not.
  tray.modelLines = "VEWVER=1.00\r\nTrayIconEnable=0\r\nINKCOLORNUM=2\r\n"
                    "ITEMNUM=4\r\nITEM003=1\r\nITEM012=1\r\nITEM011=1\r\nITEM014=1\r\n" +
                    setup.modelLines;
  m_driver = std::make_unique<stmtest::CTrayDriver>(name, tray);
  // On any failure m_key stays empty, and Ok() then reports false.
  if (!m_driver->Ok()) return;
  wchar_t key[260] = {};
  bool created = false;
  CPrinterIdentity who{Printer().c_str(), Driver().c_str(), L"LPT1:", L"SX-100", DataFile().c_str()};
  if (!GetPrinterMonitorKey(who, key, 260, &created)) return;
  // An entry left by an earlier run gets this run's defaults as well.
  if (WriteEntryDefaults(key, L"SX-100", DataFile().c_str()) == 0) m_key = key;
}

std::string CDetailPrinter::Section(const std::string& status, const std::string& more) const {
  return "[" + AnsiPrinter() +
         "]\r\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;DES:SAMPLE SX-100;\r\n"
         "Channels = 0x10000005:0x0007\r\nStatus = " +
         status + "\r\n" + more;
}

// 0xDEADBEEF is returned both when the key cannot be opened and when the value is missing, so
// tests cannot tell those cases apart.
DWORD CDetailPrinter::KeyValue(const wchar_t* name) const {
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, m_key.c_str())) return 0xDEADBEEF;
  return key.ReadDword(name, 0xDEADBEEF);
}

void CDetailPrinter::SetKeyValue(const wchar_t* name, DWORD value) const {
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, m_key.c_str(), KEY_SET_VALUE)) key.WriteDword(name, value);
}

void CDetailPrinter::DeleteKeyValue(const wchar_t* name) const {
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, m_key.c_str(), KEY_SET_VALUE)) key.DeleteValue(name);
}

// Parses two hex digits per byte and drops an odd trailing digit ("0A1" gives {0x0A}); std::stoi
// throws on text that is not hex. The channel matches the one Section writes.
void CDetailPrinter::StoreReply(const std::string& hexReply, DWORD comStatus) const {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hexReply.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hexReply.substr(i, 2), nullptr, 16)));
  StoreStatusReply(m_key.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()), 0x10000005);
  WriteComStatus(m_key.c_str(), comStatus);
}

// A paging-file-backed mapping of 4096 bytes; the named section exists only while this handle (or
// another one) is open.
CPrintingSection::CPrintingSection(const std::wstring& printer) {
  const std::wstring name = L"V_STMS_" + printer;
  m_section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
}

CPrintingSection::~CPrintingSection() {
  if (m_section != nullptr) CloseHandle(m_section);
}

// Remembers whether the value existed and what it held, so the destructor can restore it or delete
// it.
CScopedMachineDword::CScopedMachineDword(const wchar_t* subKey, const wchar_t* name, DWORD value)
    : m_subKey(subKey), m_name(name) {
  CRegistryKey key;
  if (!key.Create(HKEY_LOCAL_MACHINE, subKey)) return;
  m_existed = key.QueryDword(name, &m_old);
  key.WriteDword(name, value);
}

CScopedMachineDword::~CScopedMachineDword() {
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, m_subKey.c_str(), KEY_SET_VALUE)) return;
  if (m_existed) key.WriteDword(m_name.c_str(), m_old);
  else key.DeleteValue(m_name.c_str());
}

// For example, JobSection(7, printer, 2, 6) gives "Sheets = 2, 6", "Pages = 2, 6" and "Done = 0";
// sheets and pages are always equal.
std::string JobSection(int jobId, const std::wstring& printer, int pagesDone, int pagesTotal, bool done) {
  const std::string id = std::to_string(jobId);
  return "[Job" + id + "]\r\nWinJobId = " + id + "\r\nPrinter = " + stmtest::ToAnsi(printer) +
         "\r\nDocument = Garden plan.pdf\r\nPaperCodes = 1, 9, 4\r\nMediaType = Plain paper\r\nPaperSize = A4\r\n"
         "Status = 0\r\nSheets = " + std::to_string(pagesDone) + ", " + std::to_string(pagesTotal) +
         "\r\nPages = " + std::to_string(pagesDone) + ", " + std::to_string(pagesTotal) +
         "\r\nRemaining = 60\r\nDone = " + (done ? "1" : "0") + "\r\n";
}

// Checked in this order: a hidden window is 4 whatever its controls show, and a visible progress
// control wins over the detail button. A missing control gives a null handle, which is not
// visible.
int ShownType(HWND window) {
  if (window == nullptr || !IsWindow(window)) return 0;
  if (!IsWindowVisible(window)) return 4;
  if (IsWindowVisible(GetDlgItem(window, IDC_PRN_PROGRESS))) return 3;
  if (IsWindowVisible(GetDlgItem(window, IDC_CSICINFO_BTN))) return 2;
  return 1;
}

// Empty when the control is missing; longer texts are cut to 511 characters.
std::wstring ItemText(HWND window, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return text;
}

// Classifies the status on channel 0x10000005 and loads the row's message. "(no row)" keeps a
// missing row from matching an empty title.
std::wstring TitleOfStatus(int statusNumber) {
  CStatusInfo info;
  StatusClassResult result{};
  if (!info.ClassifyStatus(0x10000005, nullptr, 0, statusNumber, false, false, result)) return L"(no row)";
  wchar_t text[256] = {};
  LoadStringW(gui::SampleResources(), result.row.messageId, text, 256);
  return text;
}

// Takes the first "#32770" dialog without the band marker and stops enumerating; the 16-char
// buffer is enough for that class name.
HWND MessageBoxOfThread(DWORD threadId) {
  HWND found = nullptr;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32770") != 0 || GetDlgItem(window, IDC_BAND_MARKER_FIRST) != nullptr) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void SaveShot(HWND window, const wchar_t* name) {
  // The window's own thread paints; this waits until it has.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  gui::SaveScreenshot(gui::CaptureWindow(window), name);
}

// Direct children only, in z-order; grandchildren are not included.
std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[512] = {};
    GetWindowTextW(child, text, 512);
    texts.push_back(text);
  }
  return texts;
}

// The strings are copied into the lambda, so the thread does not depend on the printer object
// outliving the constructor.
CWindowRun::CWindowRun(const CDetailPrinter& printer, int viewType, std::vector<uint8_t> data,
                       std::wstring resources) {
  m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (resources.empty()) resources = printer.ResourceLibrary();
  const std::wstring name = printer.Printer(), driver = printer.Driver(), port = printer.Port(),
                     model = printer.Model(), dataFile = printer.DataFile();
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([=, this] {
    m_threadId = GetCurrentThreadId();
    gui::EnterTestDesktop();
    // Set on the window's thread because the hook reads the thread_local copy there.
    t_journal = m_journal.get();
    {
      CScopedHook hook(SetWindowsHookExW(WH_GETMESSAGE, &WatchHandled, nullptr, m_threadId));
      SetEvent(started);
      m_result = PrStartView(viewType, name.c_str(), driver.c_str(), port.c_str(), model.c_str(), dataFile.c_str(),
                             resources.c_str(), data.empty() ? nullptr : data.data(),
                             static_cast<DWORD>(data.size()));
    }
    // The hook's scope has closed, so nothing else is taken; this writes down the last watched
    // message.
    m_journal->Flush();
    t_journal = nullptr;
    SetEvent(m_done);
  });
  // The constructor returns only after m_threadId is set and the hook is installed, which Window
  // and Close rely on.
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

CWindowRun::~CWindowRun() {
  // Close ends PrStartView first; otherwise join would block on a window that is still open.
  Close();
  if (m_thread.joinable()) m_thread.join();
  CloseHandle(m_done);
}

HWND CWindowRun::Window(DWORD timeoutMs) {
  // Reuses the window found earlier for as long as it exists.
  if (m_window != nullptr && IsWindow(m_window)) return m_window;
  HWND found = nullptr;
  WaitFor(
      [&] {
        found = DialogOfThread(m_threadId, IDC_BAND_MARKER_FIRST);
        // Stops early once PrStartView has returned, so a window that never came up does not cost
        // the whole timeout.
        return found != nullptr || WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0;
      },
      timeoutMs);
  if (found == nullptr) return nullptr;
  // Start-up is over once the window's loop takes its messages.
  if (!WaitForLoop(m_threadId, found, timeoutMs)) return nullptr;
  m_window = found;
  return found;
}

bool CWindowRun::WaitForHandled(const std::function<bool(const CHandled&)>& test, size_t count, size_t from,
                                DWORD timeoutMs) const {
  return WaitFor(
      [&] {
        const std::vector<CHandled> handled = Handled();
        size_t passed = 0;
        // Entries before `from` are ignored; with from = 2 and count = 1, one later entry must
        // pass.
        for (size_t i = from; i < handled.size(); ++i) passed += test(handled[i]) ? 1 : 0;
        return passed >= count;
      },
      timeoutMs);
}

bool CWindowRun::Ended(DWORD timeoutMs) { return WaitForSingleObject(m_done, timeoutMs) == WAIT_OBJECT_0; }

// The suspend broadcast is posted again on each poll, about every 100 ms, for up to 30 s, because
// the dialog may not exist yet on the first try.
void CWindowRun::Close() {
  // The window may still be on its way up: ask until PrStartView returns.
  const bool ended = WaitFor(
      [&] {
        if (HWND window = DialogOfThread(m_threadId, IDC_BAND_MARKER_FIRST))
          PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        return Ended(100);
      },
      30000);
  if (!ended) ADD_FAILURE() << "the status window did not close";
}

// Counts lines containing the text, so one line with the text twice counts once.
size_t CDetailTest::Checks(const std::string& part) const {
  return stmtest::CountLines(stmtest::SplitLines(trace.Text()), {part});
}

bool CDetailTest::WaitForCheck(const std::string& part, size_t count) const {
  return stmtest::WaitForLineCount([&] { return stmtest::SplitLines(trace.Text()); }, {part}, count) >= count;
}

// The expected title is computed once, before polling, from the status table rather than the
// window.
bool CDetailTest::WaitForTitle(HWND window, int statusNumber, DWORD timeoutMs) const {
  const std::wstring title = TitleOfStatus(statusNumber);
  return WaitFor([&] { return ItemText(window, IDC_STATUS_TITLE) == title; }, timeoutMs);
}

}  // namespace detailtest
