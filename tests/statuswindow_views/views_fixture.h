// The status window's views on a real dialog of template 102 (Xvfb, in the
// test desktop): the view set is initialised on it the way the controller
// does, status objects come from CreateStatusObject with real replies, and
// every WM_USER command the two ink meters receive is recorded.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/status/printerstatus.h"
#include "core/statuswindow/dialogview.h"
#include "core/statuswindow/statusres.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/support/gui_harness.h"

namespace views_test {

namespace gui = stmtest::gui;
using statustest::Bytes;
using statustest::St2;

inline constexpr wchar_t kPrinter[] = L"Sample Inkjet Local";
inline constexpr wchar_t kPort[] = L"USB001";

// One WM_USER command an ink meter received.
struct MeterCall {
  int meterId;
  int code;
  bool withBlock;
  int32_t slot1 = 0;  // block slots 1 and 2 (the two levels)
  int32_t slot2 = 0;
  int32_t flagA = 0;
  int32_t flagB = 0;
  bool operator==(const MeterCall& o) const {
    return meterId == o.meterId && code == o.code && withBlock == o.withBlock &&
           (!withBlock || (slot1 == o.slot1 && slot2 == o.slot2 && flagA == o.flagA && flagB == o.flagB));
  }
};
std::ostream& operator<<(std::ostream& out, const MeterCall& call);

// ST2 replies: a status code, optionally an error code, warnings, the two
// cartridges' remaining bytes and a job.
struct Reply {
  int status = 0x04;
  int error = -1;
  Bytes warnings;
  std::vector<uint8_t> inks = {70, 45};  // slot 0 black (kind 1), slot 1 colour (kind 3)
  uint32_t jobId = 0;
  std::string jobName;
  Bytes Build() const;
};

// A job record as the progress meter hands it over.
CProgressInfo Job(DWORD jobId, const wchar_t* document, DWORD done, DWORD total);

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens template 102 of `resources` and initialises the views on it;
  // false when either fails. Called by SetUp with the sample library.
  bool Open(HMODULE resources, const wchar_t* printer = kPrinter, const wchar_t* port = kPort);
  void Close();

  // A status object from a reply, or from a status number (reply ignored).
  std::unique_ptr<CPrinterStatus> Status(const Reply& reply, bool network = false);
  std::unique_ptr<CPrinterStatus> StatusNumber(int number, bool network = false);

  HWND Hwnd() const { return m_dialog ? m_dialog->Hwnd() : nullptr; }
  HWND Item(int id) const { return GetDlgItem(Hwnd(), id); }
  std::wstring Text(int id) const;
  // The control's own visibility style (the window itself may be hidden).
  bool Shown(int id) const;
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }
  // Pumps until painting is done.
  void Settle() const { EXPECT_TRUE(gui::WaitIdle()) << "still painting"; }

  std::vector<MeterCall> meterCalls;
  CDialogView views;
  std::wstring monitorKey = L"Software\\VELMO\\Tesk\\STMData\\VELTarget\\PViewsTest";

 private:
  static LRESULT CALLBACK MeterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data);
  std::unique_ptr<gui::CDialogHost> m_dialog;
  CStatusInfo m_info;
  HINSTANCE m_savedResources = nullptr;
};

}  // namespace views_test
