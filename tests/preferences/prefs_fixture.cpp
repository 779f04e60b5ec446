/*
 * Helpers for the preference tests: CPrefsPrinter wraps a stmtest::CTrayDriver built from a
 * PrefsSetup and reads and writes the printer's HKEY_CURRENT_USER monitoring key and its Notify
 * sub-key. CHelpRecorder takes the place of the help system and records each HtmlHelp or WinHelp
 * call under a mutex, because the dialog calls it from the export thread while tests read the
 * calls from their own thread. StartPreferences runs PrStartPreference on a CExportThread,
 * OpenPreferences and ClosePreferences wrap it for one dialog, and the list, key and click helpers
 * drive the dialog and then Flush until its thread has caught up. CScopedMachineValue and
 * CWin2kStmctl set up registry state and remove it in their destructors.
 */
#include "tests/preferences/prefs_fixture.h"

#include <htmlhelp.h>

#include "core/include/monicore.h"
#include "core/preferences/prefsres.h"
#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "foundation/settings.h"
#include "tests/support/test_paths.h"

namespace prefstest {

namespace {

// Copies DWORD pairs until a pair of two zeros, which is not copied. Null data gives an empty
// table. For example, {1001, 5, 1002, 6, 0, 0} gives [1001, 5, 1002, 6].
std::vector<DWORD> TopicTable(DWORD_PTR data) {
  std::vector<DWORD> table;
  const auto* pair = reinterpret_cast<const DWORD*>(data);
  for (; pair != nullptr && (pair[0] != 0 || pair[1] != 0); pair += 2) {
    table.push_back(pair[0]);
    table.push_back(pair[1]);
  }
  return table;
}

}  // namespace

// Every PrefsSetup field is handed to the tray driver. Without smartOrdering the shop library is
// "-", and unless realAgent is set the agent program is the build's statrun.exe.
CPrefsPrinter::CPrefsPrinter(const std::string& name, const PrefsSetup& setup) {
  stmtest::TrayDriverSetup tray;
  tray.modelLines = setup.modelLines;
  tray.languageLines = setup.languageLines;
  tray.installLines = setup.installLines;
  tray.bmpDll = setup.bmpDll;
  // Without the smart ordering library the preferences have no
  // ink-ordering boxes.
  if (!setup.smartOrdering) tray.shopLibrary = "-";
  if (!setup.realAgent) tray.agentProgram = stmtest::BuildFile(L"statrun.exe");
  m_driver = std::make_unique<stmtest::CTrayDriver>(name, tray);
}

DWORD CPrefsPrinter::NotifyValue(const wchar_t* name) const {
  CRegistryKey key;
  const std::wstring path = MonitoringKey() + L"\\Notify";
  // The empty check comes first so the path "\Notify" is never opened. A missing key, sub-key or
  // value all give 0xDEADBEEF, so callers cannot tell which one was missing.
  return !MonitoringKey().empty() && key.Open(HKEY_CURRENT_USER, path.c_str()) ? key.ReadDword(name, 0xDEADBEEF)
                                                                                 : 0xDEADBEEF;
}

void CPrefsPrinter::SetNotifyValue(const wchar_t* name, DWORD value) const {
  CRegistryKey key;
  // Nothing is written when the sub-key cannot be created.
  if (key.Create(HKEY_CURRENT_USER, (MonitoringKey() + L"\\Notify").c_str())) key.WriteDword(name, value);
}

std::vector<std::wstring> CPrefsPrinter::Snapshot() const {
  std::vector<std::wstring> lines;
  // Reads the key, then Notify, then IC_JP, each value as "path\name=value", with DWORDs in
  // decimal and other types read as strings. A key stops at the first empty name from ValueName.
  // The Run line at the end makes a comparison cover the logon entry too.
  for (const std::wstring& path : {MonitoringKey(), MonitoringKey() + L"\\Notify", MonitoringKey() + L"\\IC_JP"}) {
    CRegistryKey key;
    if (MonitoringKey().empty() || !key.Open(HKEY_CURRENT_USER, path.c_str())) continue;
    for (DWORD i = 0;; ++i) {
      const std::wstring name = key.ValueName(i);
      if (name.empty()) break;
      DWORD value = 0;
      lines.push_back(path + L"\\" + name + L"=" +
                      (key.QueryDword(name.c_str(), &value) ? std::to_wstring(value) : key.ReadString(name.c_str())));
    }
  }
  lines.push_back(L"Run=" + RunValue());
  return lines;
}

void CPrefsPrinter::DeleteMonitoringKey() const { stmtest::DeleteMonitoringKeys(Printer()); }

// Topic tables are copied for the two context-help commands and the window-type name and position
// for HH_SET_WIN_TYPE. HH_INITIALIZE writes kCookie through the caller's pointer. Only
// HH_GET_WIN_TYPE answers (HWND)-1; every other command answers nullptr.
HWND CHelpRecorder::CallHtmlHelp(HWND, const wchar_t* file, UINT command, DWORD_PTR data) {
  CHelpCall call;
  call.command = command;
  call.file = file != nullptr ? file : L"";
  call.data = data;
  if (command == HH_TP_HELP_WM_HELP || command == HH_TP_HELP_CONTEXTMENU) call.topics = TopicTable(data);
  if (command == HH_SET_WIN_TYPE && data != 0) {
    const auto* type = reinterpret_cast<const HH_WINTYPE*>(data);
    call.windowRect = type->rcWindowPos;
    call.windowType = type->pszType != nullptr ? type->pszType : L"";
  }
  if (command == HH_INITIALIZE && data != 0) *reinterpret_cast<DWORD_PTR*>(data) = kCookie;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(call);
  }
  return command == HH_GET_WIN_TYPE ? reinterpret_cast<HWND>(-1) : nullptr;
}

// Same as CallHtmlHelp but marked as WinHelp. It keeps topics only for HELP_WM_HELP and
// HELP_CONTEXTMENU and always answers TRUE.
BOOL CHelpRecorder::CallWinHelp(HWND, const wchar_t* file, UINT command, ULONG_PTR data) {
  CHelpCall call;
  call.html = false;
  call.command = command;
  call.file = file != nullptr ? file : L"";
  call.data = data;
  if (command == HELP_WM_HELP || command == HELP_CONTEXTMENU) call.topics = TopicTable(data);
  std::lock_guard<std::mutex> lock(m_lock);
  m_calls.push_back(call);
  return TRUE;
}

// Returns a copy taken under the lock, so CallsOf and callers can iterate without holding it while
// the dialog keeps recording.
std::vector<CHelpCall> CHelpRecorder::Calls() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_calls;
}

std::vector<CHelpCall> CHelpRecorder::CallsOf(bool html, UINT command) const {
  std::vector<CHelpCall> calls;
  for (const CHelpCall& call : Calls())
    if (call.html == html && call.command == command) calls.push_back(call);
  return calls;
}

void CHelpRecorder::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_calls.clear();
}

// The copy overwrites an existing file. Thanks to the &&, the registry is skipped after a failed
// copy, so m_ok is true only when the copy, the key and the Version value all succeed.
CWin2kStmctl::CWin2kStmctl() {
  const std::wstring folder = stmtest::ProgramFolder();
  m_ok = CopyFileW((folder + L"stmctl.exe").c_str(), (folder + kProgram).c_str(), FALSE) != FALSE;
  CRegistryKey settings;
  m_ok = m_ok && settings.Create(HKEY_CURRENT_USER, (std::wstring(L"Software\\Wine\\AppDefaults\\") + kProgram).c_str()) &&
         settings.WriteString(L"Version", L"win2k");
}

// Removes the per-program registry settings. The copied executable stays in the folder.
CWin2kStmctl::~CWin2kStmctl() {
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Wine\\AppDefaults\\") + kProgram).c_str());
}

CScopedMachineValue::CScopedMachineValue(const std::wstring& key, const wchar_t* name, DWORD value)
    : m_key(key), m_name(name) {
  // Prepare runs first so m_madeKey tells whether the key existed before the value was written.
  Prepare();
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), name, REG_DWORD, &value, sizeof value);
}

CScopedMachineValue::CScopedMachineValue(const std::wstring& key, const wchar_t* name, const std::wstring& text)
    : m_key(key), m_name(name) {
  Prepare();
  // The size includes the terminating null: "abc" takes (3 + 1) * 2 = 8 bytes.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), name, REG_SZ, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void CScopedMachineValue::Prepare() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) ==
      ERROR_SUCCESS) {
    // If RegCreateKeyExW fails, m_madeKey stays false, so the destructor removes only the value.
    m_madeKey = disposition == REG_CREATED_NEW_KEY;
    RegCloseKey(key);
  }
}

CScopedMachineValue::~CScopedMachineValue() {
  // The whole tree is deleted only when this object created the key. Otherwise only its own value
  // goes, and values that were there before are kept.
  if (m_madeKey)
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_key.c_str());
  else
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), m_name.c_str());
}

std::unique_ptr<stmtest::CExportThread> StartPreferences(const CPrefsPrinter& printer, const std::wstring& resources) {
  // The strings are copied and captured by value, so the thread never refers back to the printer
  // object. An empty resources argument means the printer's own resource library.
  const std::wstring name = printer.Printer(), driver = printer.Driver(), port = printer.Port(),
                     model = printer.Model(), dataFile = printer.DataFile(),
                     library = resources.empty() ? printer.ResourceLibrary() : resources;
  return std::make_unique<stmtest::CExportThread>([=] {
    return PrStartPreference(name.c_str(), driver.c_str(), port.c_str(), model.c_str(), dataFile.c_str(),
                             library.c_str());
  });
}

HWND OpenPreferences(const CPrefsPrinter& printer, std::unique_ptr<stmtest::CExportThread>& run) {
  run = StartPreferences(printer);
  HWND dialog = run->Dialog(IDC_NTFY_LIST);
  // EXPECT rather than ASSERT, so the test keeps running and receives nullptr; callers assert on
  // it.
  EXPECT_NE(nullptr, dialog);
  if (dialog != nullptr) Flush(dialog);
  return dialog;
}

int ClosePreferences(stmtest::CExportThread& run, HWND dialog, int button) {
  // Posted as if the button with that id had been pressed. The result is read even when Ended
  // reports a failure.
  PostMessageW(dialog, WM_COMMAND, button, 0);
  EXPECT_TRUE(run.Ended());
  return run.Result();
}

std::vector<CListRow> ListRows(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_NTFY_LIST);
  std::vector<CListRow> rows;
  const int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    CListRow row;
    wchar_t text[256] = {};
    ListView_GetItemText(list, i, 0, text, 256);
    row.text = text;
    ListView_GetItemText(list, i, 1, text, 256);
    row.state = text;
    // The state-image index sits in bits 12 to 15, so state 0x2000 gives 2, which means On.
    row.stateImage = static_cast<int>((ListView_GetItemState(list, i, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
    rows.push_back(row);
  }
  return rows;
}

void ClickItem(HWND list, int index) {
  RECT rc{};
  ListView_GetItemRect(list, index, &rc, LVIR_LABEL);
  // Aims at the centre of the label: a rectangle from (10,20) to (110,36) gives (60,28).
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  Flush(GetParent(list));
}

void PressKey(HWND window, UINT vk) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  PostMessageW(window, WM_KEYDOWN, vk, 1 | (scan << 16));
  // Repeat count 1 with the scan code in bits 16 to 23. Key-up also sets bit 30 (previously down)
  // and bit 31 (released).
  PostMessageW(window, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
  Flush(GetParent(window));
}

void Flush(HWND dialog) { EXPECT_TRUE(stmtest::FlushWindowThread(dialog)); }

bool IsChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsShown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

void Click(HWND dialog, int id) {
  // SendMessageW to another thread's window blocks until BM_CLICK has been handled. Flush then
  // waits for anything posted up to that point.
  SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  Flush(dialog);
}

}  // namespace prefstest
