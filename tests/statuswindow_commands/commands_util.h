// Helpers of the status window command tests.
//
//   cmdtest::CRecordingOpener opener;          // documents and help open nowhere
//   stmtest::CExportThread run([&] { return ShowSomething(nullptr) ? 1 : 0; });
//   cmdtest::CMessageBoxSeen box = cmdtest::AnswerMessageBox(run.Dialog(), IDOK);   // the box it shows
//   ASSERT_TRUE(run.Ended());
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/shellopen.h"

namespace cmdtest {

// Stands in for the shell while it lives: records "document TARGET",
// "htmlhelp FILE CONTEXT" and "winhelp FILE CONTEXT", and answers the
// result it is given (42, a success, to start with).
class CRecordingOpener : public CShellOpener {
 public:
  CRecordingOpener();
  ~CRecordingOpener() override;
  CRecordingOpener(const CRecordingOpener&) = delete;
  CRecordingOpener& operator=(const CRecordingOpener&) = delete;

  void SetResult(INT_PTR result);
  // A help window to answer for HTML Help (null to start with).
  void SetHelpWindow(HWND window);
  std::vector<std::wstring> Opened() const;
  void Clear();

  INT_PTR OpenDocument(HWND owner, const std::wstring& target) override;
  HWND OpenHtmlHelp(const std::wstring& file, DWORD context) override;
  bool OpenWinHelp(const std::wstring& file, DWORD context) override;

 private:
  mutable std::mutex m_lock;
  std::vector<std::wstring> m_opened;
  INT_PTR m_result = 42;
  HWND m_helpWindow = nullptr;
};

// What a message box showed.
struct CMessageBoxSeen {
  std::wstring caption;
  std::wstring text;
  bool information = false;  // the information icon
  bool found = false;
};

// A dialog of a thread (one with a child `childId`, any when 0, other than
// `exclude`) once it shows; null when none came within the time.
HWND WaitForDialogOfThread(DWORD threadId, int childId, HWND exclude = nullptr, DWORD timeoutMs = 15000);
// Runs `call` on the thread of `window` once its loop takes a marker posted
// now, that is after every message posted to it before; false when that
// did not happen within the time.
bool OnWindowThread(HWND window, const std::function<void()>& call, DWORD timeoutMs = 15000);
// Reads a message box and presses one of its buttons.
CMessageBoxSeen AnswerMessageBox(HWND box, int button);

// A string of the sample resource library.
std::wstring ResourceText(UINT id);
// Command files ("V_S*.tmp") in the temporary folder, sorted.
std::vector<std::wstring> CommandFilesInTemp();

}  // namespace cmdtest
