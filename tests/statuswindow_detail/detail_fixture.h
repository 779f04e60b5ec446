// The status window as PrStartView runs it, on a thread of the test
// process (in the test desktop), for a throw-away printer whose driver polls
// every second, with the virtual printer and the kit's print-job host as
// its peers. Tests look at the window as a user sees it: which dialog type
// shows (ShownType), the status title, the window's place, and what it
// showed after each result, notification and timer it handled (Handled).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/qvstatchannel.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/support/gui_harness.h"
#include "tests/support/job_host.h"
#include "tests/support/log_lines.h"
#include "tests/support/trace_log.h"
#include "tests/support/tray_driver.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace detailtest {

namespace gui = stmtest::gui;
using statustest::Bytes;

// Status replies of the virtual printer, as scenario byte text.
std::string ReadyReply();
std::string PaperJamReply();    // status 6, notification class 12
std::string PaperOutReply();    // status 5, notification class 3
std::string HexText(const Bytes& bytes);

struct PrinterSetup {
  // Further lines of the model's section (CommErrDisableTime=..., say).
  std::string modelLines;
  // Further install script lines (alias DRV).
  std::string installLines;
  // Further lines of the language section (TSS002=1, say).
  std::string languageLines;
  // A help file of the driver's own, by name; none when empty.
  std::string helpFile;
  // Further sections of the driver data file ("[InkInfo]" lines, say).
  std::string dataLines;
};

// A printer of a driver of its own (the tray tests' test printer) whose
// status window polls every second, follows jobs through the kit's
// print-job host and plays the sample sounds; it shares the sample
// driver's libraries (resources, bitmaps, sounds, monicore).
class CDetailPrinter {
 public:
  explicit CDetailPrinter(const std::string& name, const PrinterSetup& setup = PrinterSetup());
  bool Ok() const { return m_driver->Ok() && !m_key.empty(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  std::wstring Port() const { return m_driver->Port(); }
  std::wstring Model() const { return m_driver->Model(); }
  const std::wstring& DataFile() const { return m_driver->DataFile(); }
  std::wstring ResourceLibrary() const { return m_driver->ResourceLibrary(); }
  std::string AnsiPrinter() const { return stmtest::ToAnsi(Printer()); }
  void SetStmSetting(DWORD value) const { m_driver->SetStmSetting(value); }

  // The printer's section of a scenario: the sample device ID, channel
  // 0x10000005 and this status reply, then any further lines.
  std::string Section(const std::string& status, const std::string& more = std::string()) const;

  // The monitoring key (made with its defaults when the printer was made).
  const std::wstring& MonitoringKey() const { return m_key; }
  DWORD KeyValue(const wchar_t* name) const;  // 0xDEADBEEF when missing
  void SetKeyValue(const wchar_t* name, DWORD value) const;
  void DeleteKeyValue(const wchar_t* name) const;
  // A reply stored the way the driver's monitoring stores it.
  void StoreReply(const std::string& hexReply, DWORD comStatus) const;

 private:
  std::unique_ptr<stmtest::CTrayDriver> m_driver;
  std::wstring m_key;
};

// The printer driver is printing: its named section "V_STMS_" + printer.
class CPrintingSection {
 public:
  explicit CPrintingSection(const std::wstring& printer);
  ~CPrintingSection();
  CPrintingSection(const CPrintingSection&) = delete;
  CPrintingSection& operator=(const CPrintingSection&) = delete;

 private:
  HANDLE m_section = nullptr;
};

// A DWORD below HKEY_LOCAL_MACHINE for the life of the object.
class CScopedMachineDword {
 public:
  CScopedMachineDword(const wchar_t* subKey, const wchar_t* name, DWORD value);
  ~CScopedMachineDword();
  CScopedMachineDword(const CScopedMachineDword&) = delete;
  CScopedMachineDword& operator=(const CScopedMachineDword&) = delete;

 private:
  std::wstring m_subKey;
  std::wstring m_name;
  bool m_existed = false;
  DWORD m_old = 0;
};

// The kit's print-job host (its scenario and log for the process), and the
// progress meter's debug switch, so that it follows jobs that only the host
// knows.
class CJobHost {
 public:
  // Jobs as host scenario sections.
  void SetJobs(const std::string& ini) { m_files.Update(ini); }
  // The host's log shows `count` lines with this text.
  bool WaitForLog(const std::string& part, size_t count = 1) const {
    return stmtest::WaitForLineCount(m_files.LogFile(), {part}, count) == count;
  }
  bool Logged(const std::string& part) const { return !m_files.Find({part}).empty(); }
  // The host deleted a job (command 3) for the status window's reason 0x10000:
  // what the stop and cancel buttons end in.
  bool WaitForJobDeleted() const { return WaitForLog("info=202 value=00000100") && WaitForLog("info=201 value=03000000"); }

 private:
  stmtest::CJobHostFiles m_files;
  CScopedMachineDword m_debug{L"Software\\Velmo\\Tesk\\Debug", L"EnableProgress", 1};
};
// A host section for a job of the printer: pages done of total, finished
// when done.
std::string JobSection(int jobId, const std::wstring& printer, int pagesDone, int pagesTotal, bool done = false);

// What the window shows: 0 no window, 1 pop-up, 2 detail, 3 progress,
// 4 hidden.
int ShownType(HWND window);
// The status title the window shows for a status number.
std::wstring TitleOfStatus(int statusNumber);
std::wstring ItemText(HWND window, int id);

// A message the status window took from its queue (a status result, the
// watchdog's call, a progress notification or wait, a timer) and what the
// window showed once it had handled it.
struct CHandled {
  UINT message = 0;
  WPARAM param = 0;
  std::wstring title;   // the status title
  int type = 0;         // ShownType
  std::wstring remain;  // the progress view's remaining time
};
inline bool IsStatusRead(const CHandled& handled) { return handled.message == WM_RESULT_QVSTATUS; }

// The messages a status window handled, written down on the window's own
// thread (see CWindowRun::Handled).
class CHandledJournal {
 public:
  // The window's thread took a message from its queue.
  void Taken(const MSG& msg);
  // The window's thread ends: the message taken last has been handled.
  void Flush();
  std::vector<CHandled> Entries() const;

 private:
  HWND m_pending = nullptr;  // window of the message taken last, when watched
  CHandled m_next;
  mutable std::mutex m_lock;
  std::vector<CHandled> m_entries;
};

// Whether a condition held within the time (polled).
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = stmtest::kEventLimitMs) {
  return stmtest::WaitUntil(done, timeoutMs);
}

// PrStartView on a thread of its own, as the front-end calls it.
class CWindowRun {
 public:
  CWindowRun(const CDetailPrinter& printer, int viewType, std::vector<uint8_t> data = {},
             std::wstring resources = std::wstring());
  ~CWindowRun();
  CWindowRun(const CWindowRun&) = delete;
  CWindowRun& operator=(const CWindowRun&) = delete;

  // The status window once its loop runs; null when none came in time (or
  // PrStartView returned first).
  HWND Window(DWORD timeoutMs = stmtest::kEventLimitMs);
  // PrStartView returned; its result then.
  bool Ended(DWORD timeoutMs = stmtest::kEventLimitMs);
  int Result() const { return m_result; }
  // Ends the window the way the system does at suspend, when it is still
  // open, and waits for PrStartView.
  void Close();
  DWORD ThreadId() const { return m_threadId; }

  // What the window handled so far, in order.
  std::vector<CHandled> Handled() const { return m_journal->Entries(); }
  // Waits until `count` of the handled messages from index `from` on pass
  // the test; whether they did.
  bool WaitForHandled(const std::function<bool(const CHandled&)>& test, size_t count = 1, size_t from = 0,
                      DWORD timeoutMs = stmtest::kEventLimitMs) const;

 private:
  std::unique_ptr<CHandledJournal> m_journal = std::make_unique<CHandledJournal>();
  std::thread m_thread;
  HANDLE m_done = nullptr;
  int m_result = -1;
  DWORD m_threadId = 0;
  HWND m_window = nullptr;
};

using stmtest::gui::DialogOfThread;
// Saves a review screenshot of a window of any thread or process once every
// part of it has been painted afresh.
void SaveShot(HWND window, const wchar_t* name);

// A message box of the thread (a dialog that is not the status window);
// null when none.
HWND MessageBoxOfThread(DWORD threadId);
// The texts of a window's children, in order.
std::vector<std::wstring> ChildTexts(HWND window);

// Tests of a live status window: the test desktop, the trace log of the
// test, and waits for what the window shows or writes there.
class CDetailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }

  // How many lines of the trace log show this text.
  size_t Checks(const std::string& part) const;
  bool WaitForCheck(const std::string& part, size_t count = 1) const;
  bool WaitForTitle(HWND window, int statusNumber, DWORD timeoutMs = stmtest::kEventLimitMs) const;

  stmtest::ScopedTraceLog trace{L"sdw"};
};

}  // namespace detailtest
