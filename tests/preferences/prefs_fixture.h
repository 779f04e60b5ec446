// The monitoring preferences as PrStartPreference opens them, on a thread
// of the test (stmtest::CExportThread) for a throw-away printer whose
// driver shares the sample driver's resource and bitmap libraries and whose
// tray agent is the kit's recording stand-in. What the help would show is
// recorded (CHelpRecorder) instead of opening a viewer.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/preferences/prefshelp.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/program_journal.h"
#include "tests/support/tray_driver.h"

namespace prefstest {

namespace gui = stmtest::gui;

// Model lines of the test printers: four notifications, defaults 012 and
// 009 on, sound on, icon 1.
inline constexpr char kModelLines[] =
    "SOUND=1\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=1\r\nITEMNUM=4\r\n"
    "ITEM012=1\r\nITEM011=0\r\nITEM009=1\r\nITEM501=0\r\n";

struct PrefsSetup {
  std::string modelLines = kModelLines;
  std::string languageLines = "HelpFile=sxhelp.chm\r\n";
  std::string installLines{};
  // The real tray agent instead of the recording stand-in.
  bool realAgent = false;
  // The bitmap library; empty: none.
  std::string bmpDll = "sxbmp.dll";
  // The driver names a smart ordering library that exists: the
  // preferences with the ink-ordering boxes.
  bool smartOrdering = false;
};

// A printer of a driver of its own, with the preferences' model lines; its
// monitoring keys, logon entry and command files go with it.
class CPrefsPrinter {
 public:
  explicit CPrefsPrinter(const std::string& name, const PrefsSetup& setup = PrefsSetup());
  bool Ok() const { return m_driver->Ok(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  std::wstring Port() const { return m_driver->Port(); }
  std::wstring Model() const { return m_driver->Model(); }
  const std::wstring& DataFile() const { return m_driver->DataFile(); }
  std::wstring ResourceLibrary() const { return m_driver->ResourceLibrary(); }
  stmtest::CTrayDriver& Tray() { return *m_driver; }

  // The monitoring key (empty when there is none) and its values.
  std::wstring MonitoringKey() const { return m_driver->MonitoringKey(); }
  DWORD KeyValue(const wchar_t* name) const { return m_driver->KeyValue(name); }
  void SetKeyValue(const wchar_t* name, DWORD value) const { m_driver->SetKeyValue(name, value); }
  // A Notify value (missing: 0xDEADBEEF) / all values of the key and its
  // Notify and IC_JP sub-keys, for comparisons (name=value lines).
  DWORD NotifyValue(const wchar_t* name) const;
  void SetNotifyValue(const wchar_t* name, DWORD value) const;
  std::vector<std::wstring> Snapshot() const;
  void DeleteMonitoringKey() const;
  std::wstring RunValue() const { return m_driver->RunValue(); }

 private:
  std::unique_ptr<stmtest::CTrayDriver> m_driver;
};

// One help call, as the dialog made it.
struct CHelpCall {
  bool html = true;  // HtmlHelp, else WinHelp
  UINT command = 0;
  std::wstring file;
  DWORD_PTR data = 0;
  std::vector<DWORD> topics;  // the topic table passed, when the command takes one
  RECT windowRect{};          // HH_SET_WIN_TYPE: the window type's position
  std::wstring windowType;    // HH_SET_WIN_TYPE: its name
};

// Records every call and answers as a help system without a viewer would:
// HH_INITIALIZE gives cookie 0x5EED, HH_GET_WIN_TYPE finds no type.
class CHelpRecorder : public CHelpSystem {
 public:
  CHelpRecorder() { prefshelp_testing::SetHelpSystem(this); }
  ~CHelpRecorder() override { prefshelp_testing::SetHelpSystem(nullptr); }
  HWND CallHtmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) override;
  BOOL CallWinHelp(HWND caller, const wchar_t* file, UINT command, ULONG_PTR data) override;
  std::vector<CHelpCall> Calls() const;
  // The calls of one command.
  std::vector<CHelpCall> CallsOf(bool html, UINT command) const;
  void Clear();

  static constexpr DWORD_PTR kCookie = 0x5EED;

 private:
  mutable std::mutex m_lock;
  std::vector<CHelpCall> m_calls;
};

// The front-end as it runs on Windows 2000: a copy of stmctl.exe in the
// build's folder that Wine reports the system version 5.0 to (its
// per-program Version setting), for the shared-printer check box.
class CWin2kStmctl {
 public:
  CWin2kStmctl();
  ~CWin2kStmctl();
  CWin2kStmctl(const CWin2kStmctl&) = delete;
  CWin2kStmctl& operator=(const CWin2kStmctl&) = delete;
  bool Ok() const { return m_ok; }
  // The program's file name, for stmtest::CStmctlProcess.
  static constexpr wchar_t kProgram[] = L"stmctlw2k.exe";

 private:
  bool m_ok = false;
};

// A value below HKEY_LOCAL_MACHINE for the life of the object; the key is
// made when missing and the value (or the key, when the object made it)
// removed afterwards.
class CScopedMachineValue {
 public:
  CScopedMachineValue(const std::wstring& key, const wchar_t* name, DWORD value);
  CScopedMachineValue(const std::wstring& key, const wchar_t* name, const std::wstring& text);
  ~CScopedMachineValue();
  CScopedMachineValue(const CScopedMachineValue&) = delete;
  CScopedMachineValue& operator=(const CScopedMachineValue&) = delete;

 private:
  void Prepare();
  std::wstring m_key;
  std::wstring m_name;
  bool m_madeKey = false;
};

// PrStartPreference for the printer, on a thread of its own.
std::unique_ptr<stmtest::CExportThread> StartPreferences(const CPrefsPrinter& printer,
                                                         const std::wstring& resources = std::wstring());
// The preferences of the printer started into `run`, and their dialog once
// it shows and has handled what was posted to it; a failure when it does
// not show.
HWND OpenPreferences(const CPrefsPrinter& printer, std::unique_ptr<stmtest::CExportThread>& run);
// Presses a button of the dialog and answers PrStartPreference's result.
int ClosePreferences(stmtest::CExportThread& run, HWND dialog, int button);

// A suite of one printer's preferences, in the test desktop: the printer's
// monitoring key is removed before and after each test.
class CPrefsTest : public ::testing::Test {
 protected:
  explicit CPrefsTest(const CPrefsPrinter& printer) : m_printer(printer) {}
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  void SetUp() override {
    ASSERT_TRUE(m_printer.Ok());
    m_printer.DeleteMonitoringKey();
  }
  void TearDown() override { m_printer.DeleteMonitoringKey(); }

 private:
  const CPrefsPrinter& m_printer;
};

// The notification list's rows: text, state image (1 off, 2 on) and the
// second column.
struct CListRow {
  std::wstring text;
  int stateImage = 0;
  std::wstring state;
};
std::vector<CListRow> ListRows(HWND dialog);
// A click on a list view item, as the mouse makes it.
void ClickItem(HWND list, int index);
// Sends a key press (down and up) to a window and waits until its thread
// has handled it.
void PressKey(HWND window, UINT vk);
// Waits until the dialog's thread has handled everything posted to it so far.
void Flush(HWND dialog);
bool IsChecked(HWND dialog, int id);
bool IsShown(HWND dialog, int id);
void Click(HWND dialog, int id);

}  // namespace prefstest
