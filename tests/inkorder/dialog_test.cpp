// The ink order dialog on template 140 of the sample resource library, run
// by ExpInkOrderDoModal on the test's thread (in the test desktop): what it
// shows for each order type and layout, what its buttons write, and its
// screenshots. Each test drives the dialog from a timer of the dialog's own
// loop (CDialogDriver).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/controls/inkmeter.h"
#include "core/controls/sectorgraph.h"
#include "core/inkorder/inkorderdialog.h"
#include "core/inkorder/inkorderlaunch.h"
#include "core/inkorder/inkorderres.h"
#include "tests/support/inkorder_printer.h"
#include "tests/support/program_journal.h"
#include "tests/support/address_recorder.h"
#include "tests/support/gui_harness.h"
#include "tests/support/log_lines.h"
#include "tests/support/trace_log.h"

namespace gui = stmtest::gui;
using stmtest::CInkOrderPrinter;

namespace {

// Drives dialogs from a timer that the dialogs' own message loops dispatch:
// stage after stage, each waits for a visible dialog of this thread (with
// the caption given, else the first one), then for `ready` to hold for it,
// and runs its step once. Whatever is still open when a stage times out is
// closed, so a failing test ends.
class CDialogDriver {
 public:
  using Check = std::function<bool(HWND)>;
  using Step = std::function<void(HWND)>;
  struct Stage {
    const wchar_t* caption;  // null: any dialog
    Check ready;
    Step step;
  };
  // Registers this object in the static slot the timer callback reads, since a thread timer with
  // no window gives its callback no other way back to the object. Only one driver may exist at a
  // time, and it must be built on the thread whose message loop will run the dialog, before that
  // loop starts. m_start opens the first stage's 20-second window. Each 20 ms tick reaches OnTimer
  // through whichever loop is pumping this thread's queue, including a modal dialog's.
  explicit CDialogDriver(std::vector<Stage> stages) : m_stages(std::move(stages)) {
    s_current = this;
    m_start = GetTickCount();
    m_timer = SetTimer(nullptr, 0, 20, &CDialogDriver::OnTimer);
  }
  // One-stage form for the common case: any visible dialog, with the ready check and step given.
  CDialogDriver(Check ready, Step step) : CDialogDriver(std::vector<Stage>{{nullptr, std::move(ready), std::move(step)}}) {}
  // Clearing the static slot keeps a later driver's ticks from ever reaching this destroyed one.
  ~CDialogDriver() {
    KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  // Also true after a timeout, because the timeout moves m_next to the end; such a failure is
  // reported by ADD_FAILURE, not by this.
  bool Ran() const { return m_next == m_stages.size(); }

 private:
  // Carries the caption filter into EnumThreadWindows through its LPARAM and carries the first
  // match back out.
  struct Search {
    const wchar_t* caption;
    HWND found;
  };
  // Matches only visible windows of the standard dialog class "#32770", which message boxes share,
  // so a caption is what tells a box from the ink order dialog. Returning FALSE stops the
  // enumeration at the first match. Captions are read into 128 characters, so a longer caption can
  // never equal the one searched for.
  static BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t name[32] = {}, caption[128] = {};
    GetClassNameW(hwnd, name, 32);
    GetWindowTextW(hwnd, caption, 128);
    if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
    if (search->caption != nullptr && wcscmp(caption, search->caption) != 0) return TRUE;
    search->found = hwnd;
    return FALSE;
  }
  // The m_busy guard matters because a step may pump messages, and a tick dispatched inside that
  // nested loop must not start the next stage while the current one is still running.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    CDialogDriver* self = s_current;
    if (self == nullptr || self->m_busy || self->Ran()) return;
    // The reference stays valid because m_stages is never resized after construction.
    const Stage& stage = self->m_stages[self->m_next];
    Search search{stage.caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &CDialogDriver::FindDialog, reinterpret_cast<LPARAM>(&search));
    // If the dialog is missing or not ready, the stage is polled again on the next tick. Readiness
    // must come within 20 s of the previous stage's step.
    if (search.found != nullptr && stage.ready(search.found)) {
      self->m_busy = true;
      // Forces a synchronous repaint of the dialog and every child before the step, so pixel
      // samples and screenshots see painted controls.
      RedrawWindow(search.found, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      // m_next moves before the step runs, so Ran is already true while the last step is running.
      // m_start restarts the timeout for the next stage from this moment.
      ++self->m_next;
      self->m_start = GetTickCount();
      stage.step(search.found);
      self->m_busy = false;
    } else if (GetTickCount() - self->m_start > 20000) {
      ADD_FAILURE() << "stage " << self->m_next << ": no dialog, or it never became ready";
      // Marks every stage as done so later ticks return at once. It then closes the open dialog so
      // the modal call returns, or, with no dialog open, posts WM_QUIT so the test does not hang.
      self->m_next = self->m_stages.size();
      if (search.found != nullptr) PostMessageW(search.found, WM_CLOSE, 0, 0);
      else PostQuitMessage(-1);
    }
  }

  // One driver per process at a time; the constructor overwrites this slot and the destructor
  // empties it.
  static inline CDialogDriver* s_current = nullptr;
  std::vector<Stage> m_stages;
  size_t m_next = 0;
  UINT_PTR m_timer = 0;
  DWORD m_start = 0;
  bool m_busy = false;
};

// Returns at most 1023 characters. A missing control gives an empty string, because GetDlgItem
// returns null and GetWindowTextW reads nothing from it.
std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 1024);
  return text;
}

// LevelsShown checks this result against null before using it, while the steps dereference it
// directly.
const CInkMeterState* Meter(HWND dialog, int id) { return InkMeterStateOf(GetDlgItem(dialog, id)); }

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Posted rather than sent, so the step returns to the timer before the dialog handles the click
// and perhaps ends its modal loop. An lParam of 0 means no control handle comes with the
// notification.
void Click(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

void Screenshot(HWND dialog, const wchar_t* name) {
  gui::SaveScreenshot(gui::CaptureWindow(dialog), name);
}

// SetUp accepts running outside a test desktop only when no test desktop name is set. It requires
// the sample resource library and fills the printer's record before each test.
class InkOrderDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gui::EnterTestDesktop() || gui::TestDesktopName().empty());
    ASSERT_TRUE(m_printer.Ok());
    ASSERT_NE(nullptr, gui::SampleResources());
    m_printer.FillRecord();
  }

  // Builds the export's input from the fixture printer. Only the order type, the remaining-ink
  // string and the two code strings vary between tests.
  InkOrderExpInfo Request(int32_t type, const wchar_t* inkRemain, const wchar_t* notify = L"0101",
                          const wchar_t* codes = L"0103") const {
    InkOrderExpInfo r;
    r.printerName = m_printer.Printer();
    r.driverName = m_printer.Driver();
    r.portName = m_printer.Port();
    r.modelId = m_printer.Model();
    r.orderType = type;
    r.inkRemain = inkRemain;
    r.orderLink = L"shop.example.com/sx/order";
    r.inkTankType = L"SXI-10";
    r.notifyCodes = notify;
    r.inkCodes = codes;
    return r;
  }
  // With the default ready check, the step runs on the first tick that finds any visible dialog.
  INT_PTR Run(const InkOrderExpInfo& request, CDialogDriver::Step step,
              CDialogDriver::Check ready = [](HWND) { return true; }) {
    return Run(request, {{nullptr, std::move(ready), std::move(step)}});
  }
  // The driver is built before ExpInkOrderDoModal, so its timer already exists when the modal loop
  // starts. Ran is checked only after the dialog has returned.
  INT_PTR Run(const InkOrderExpInfo& request, std::vector<CDialogDriver::Stage> stages) {
    CDialogDriver driver(std::move(stages));
    const INT_PTR result = ExpInkOrderDoModal(gui::SampleResources(), &request);
    EXPECT_TRUE(driver.Ran());
    return result;
  }

  // Every test of this fixture gets a printer whose model lines carry BuyInkMsgDlg=1;
  // ShutOffLayoutShowsTheBar makes its own printer for a different layout.
  CInkOrderPrinter m_printer{"Ink Order Dialog", DialogSetup()};

 private:
  static stmtest::InkOrderSetup DialogSetup() {
    stmtest::InkOrderSetup setup;
    setup.modelLines = "BuyInkMsgDlg=1\r\n";
    return setup;
  }
};

}  // namespace

TEST_F(InkOrderDialog, FirstBorderLineAndRemindMeLater) {
  m_printer.SetKeyValue(L"IoEnablePopup", 1);
  const INT_PTR result = Run(Request(4, L"0F5A"), [](HWND d) {
    EXPECT_EQ(L"Ink Low", TextOf(d, IDC_IO_TITLE));
    const std::wstring message = TextOf(d, IDC_IO_MESSAGE);
    EXPECT_NE(std::wstring::npos, message.find(L"\r\nBlack SXI-10BK/SXI-11BK\r\n")) << message;
    EXPECT_EQ(std::wstring::npos, message.find(L"Color")) << "90 % is not below 20: " << message;
    EXPECT_NE(std::wstring::npos, message.find(L"Ink Order Dialog")) << "the printer: " << message;
    EXPECT_EQ(L"Black", TextOf(d, IDC_IO_NAME_FIRST));
    EXPECT_EQ(L"Color", TextOf(d, IDC_IO_NAME_FIRST + 1));
    EXPECT_EQ(L"SXI-10BK\r\nSXI-11BK", TextOf(d, IDC_IO_TYPES_FIRST));
    EXPECT_EQ(L"Buy Ink", TextOf(d, IDC_IO_BUYNOW));
    for (int id : {IDC_IO_BUYNOW, IDC_IO_REMIND, IDC_IO_CANCEL}) EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_IO_POPUP_CHECK));
    // Initial focus is on the cancel button, not on buy-now.
    EXPECT_EQ(GetDlgItem(d, IDC_IO_CANCEL), GetFocus());

    // Gauges: the sector graph in place of 31002, the bar hidden, the group
    // meters set up, the cartridge meters with their levels.
    EXPECT_FALSE(Visible(d, IDC_IO_BAR));
    // The graph placeholder stays hidden; the sector graph window is created beside it and is
    // found by its class.
    EXPECT_FALSE(Visible(d, IDC_IO_GRAPH));
    HWND graph = FindWindowExW(d, nullptr, kSectorGraphClassName, nullptr);
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(L"Empty", TextOf(d, IDC_IO_GRAPH_LOW));
    EXPECT_EQ(L"Full", TextOf(d, IDC_IO_GRAPH_HIGH));
    EXPECT_EQ(VIM_SINGLE_INIT, Meter(d, IDC_IO_METER_BLACK)->lastCommand);
    EXPECT_EQ(VIM_MULTI_INIT, Meter(d, IDC_IO_METER_COLOR)->lastCommand);
    EXPECT_EQ(L"Black", TextOf(d, IDC_IO_BLACK_LABEL));
    EXPECT_EQ(L"", TextOf(d, IDC_IO_COLOR_LABEL)) << "notify codes 01: no cartridge of the colour group";
    const CInkMeterState* first = Meter(d, IDC_IO_METER_FIRST);
    EXPECT_EQ(VIM_CYL_LOW, first->lastCommand);
    EXPECT_EQ(15, first->slot[1]);
    EXPECT_EQ(1, first->kind) << "its notify code";
    const CInkMeterState* second = Meter(d, IDC_IO_METER_FIRST + 1);
    EXPECT_EQ(VIM_CYL_VALUE, second->lastCommand);
    EXPECT_EQ(90, second->slot[2]);

    // The graph: grey half ellipse with its needle at 0, black outline.
    gui::CCapture image = gui::CaptureClient(graph);
    RECT client{};
    GetClientRect(graph, &client);
    // The geometry spans angles 0 to pi, a half ellipse, and is computed from the same client rect
    // the capture covers.
    const CSectorGeometry g = SectorGeometryOf(client, 0, 3.14159265358979323846);
    // Samples a point 8 px off the centre line, halfway up the radius, so it lies inside the fill
    // and clear of the needle.
    EXPECT_TRUE(gui::Near(RGB(153, 153, 153), image.At(g.centre.x + 8, g.centre.y - static_cast<int>(g.radiusY / 2))))
        << "grey fill";
    // The outline check allows a tolerance of 60 instead of the default.
    EXPECT_TRUE(gui::Near(RGB(0, 0, 0), image.At(g.centre.x, g.centre.y - static_cast<int>(g.radiusY)), 60))
        << "outline at the top";
    Screenshot(d, L"inkorder-auto20");
    Click(d, IDC_IO_REMIND);
  });
  // Remind-me-later returns 2, as do cancel and closing in the tests below; the registry writes
  // are what tell them apart.
  EXPECT_EQ(2, result);
  // For order type 4, remind writes 10 to the first two level keys; in CustomTextsOfTheDriver,
  // type 5 writes 5.
  EXPECT_EQ(10u, m_printer.KeyValue(L"InkOrderLevel_1"));
  EXPECT_EQ(10u, m_printer.KeyValue(L"InkOrderLevel_2"));
  EXPECT_EQ(0xDEADBEEFu, m_printer.KeyValue(L"InkOrderLevel_3"));
  EXPECT_EQ(1u, m_printer.KeyValue(L"IoEnablePopup"));
  EXPECT_EQ(0xDEADBEEFu, m_printer.KeyValue(L"InkOrderDisable"));
}

TEST_F(InkOrderDialog, EmptyCartridgeLevelsNotAvailableAndCancel) {
  // With IoEnablePopup deleted, the pop-up check box takes its state from the driver link's
  // EnablePopup value.
  m_printer.DeleteKeyValue(L"IoEnablePopup");
  m_printer.SetLinkDword(L"EnablePopup", 1);
  const INT_PTR result = Run(Request(7, L"NA00"), [](HWND d) {
    EXPECT_EQ(L"Ink Out", TextOf(d, IDC_IO_TITLE));
    EXPECT_TRUE(Enabled(d, IDC_IO_BUYNOW));
    EXPECT_FALSE(Enabled(d, IDC_IO_REMIND));
    EXPECT_TRUE(Enabled(d, IDC_IO_CANCEL));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_IO_POPUP_CHECK)) << "the driver's EnablePopup";
    const CInkMeterState* first = Meter(d, IDC_IO_METER_FIRST);
    EXPECT_EQ(VIM_CYL_FLAGGED, first->lastCommand) << "not available";
    EXPECT_EQ(100, first->slot[1]);
    EXPECT_EQ(1, first->showMark);
    EXPECT_EQ(1, first->markIsError);
    EXPECT_EQ(VIM_CYL_OUT, Meter(d, IDC_IO_METER_FIRST + 1)->lastCommand);
    const std::wstring message = TextOf(d, IDC_IO_MESSAGE);
    EXPECT_NE(std::wstring::npos, message.find(L"\r\nColor SXI-10CL/SXI-11CL\r\n")) << message;
    EXPECT_EQ(std::wstring::npos, message.find(L"Black")) << "255 is neither below 0 nor 0: " << message;
    Screenshot(d, L"inkorder-auto00");
    Screenshot(d, L"inkorder-levels-na");
    // Unchecking before Cancel makes Cancel write IoEnablePopup 0 along with InkOrderDisable 1.
    CheckDlgButton(d, IDC_IO_POPUP_CHECK, BST_UNCHECKED);
    Click(d, IDC_IO_CANCEL);
  });
  EXPECT_EQ(2, result);
  EXPECT_EQ(1u, m_printer.KeyValue(L"InkOrderDisable"));
  EXPECT_EQ(0u, m_printer.KeyValue(L"IoEnablePopup"));
  EXPECT_EQ(0xDEADBEEFu, m_printer.KeyValue(L"InkOrderLevel_1")) << "remind me later only";
}

// WM_CLOSE takes the cancel path: InkOrderDisable is set, and the check box's new state is written
// to IoEnablePopup.
TEST_F(InkOrderDialog, ClosingCountsAsCancel) {
  m_printer.SetKeyValue(L"IoEnablePopup", 0);
  const INT_PTR result = Run(Request(5, L"0930"), [](HWND d) {
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_IO_POPUP_CHECK));
    EXPECT_EQ(VIM_CYL_LOW, Meter(d, IDC_IO_METER_FIRST)->lastCommand);
    CheckDlgButton(d, IDC_IO_POPUP_CHECK, BST_CHECKED);
    PostMessageW(d, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(2, result);
  EXPECT_EQ(1u, m_printer.KeyValue(L"InkOrderDisable"));
  EXPECT_EQ(1u, m_printer.KeyValue(L"IoEnablePopup"));
}

TEST_F(InkOrderDialog, CustomTextsOfTheDriver) {
  m_printer.SetLinkValue(L"Custom_BtnWhereToBuy", L"Order Ink");
  m_printer.SetLinkValue(L"Custom_BtnRemindMeLater", L"Later");
  m_printer.SetLinkValue(L"Custom_BtnCancel", L"No Thanks");
  // A custom message with four %s, a %d, a %n and a %x. The expected text shows the %s fields
  // filled in order with the cartridge list, the buy button's text, the printer name and the
  // remind button's text.
  m_printer.SetLinkValue(L"Custom_Msg10", L"[%s|%s|%s|%s|%d%n%x]");
  // These two link values replace the first cartridge's shown name and its type list; the list's
  // slash becomes a line break.
  m_printer.SetLinkValue(L"011", L"Photo Black");
  m_printer.SetLinkValue(L"111", L"PB-1/PB-2");
  const INT_PTR result = Run(Request(5, L"0314"), [this](HWND d) {
    EXPECT_EQ(L"Order Ink", TextOf(d, IDC_IO_BUYNOW));
    EXPECT_EQ(L"Later", TextOf(d, IDC_IO_REMIND));
    EXPECT_EQ(L"No Thanks", TextOf(d, IDC_IO_CANCEL));
    EXPECT_EQ(L"Photo Black", TextOf(d, IDC_IO_NAME_FIRST));
    EXPECT_EQ(L"PB-1\r\nPB-2", TextOf(d, IDC_IO_TYPES_FIRST));
    EXPECT_EQ(L"[\r\nPhoto Black PB-1/PB-2\r\n|Order Ink|" + m_printer.Printer() + L"|Later|%n]",
              TextOf(d, IDC_IO_MESSAGE))
        << "stray conversions read nothing; %n is no conversion here";
    Click(d, IDC_IO_REMIND);
  });
  EXPECT_EQ(2, result);
  EXPECT_EQ(5u, m_printer.KeyValue(L"InkOrderLevel_1"));
}

// Uses a second printer whose model lines carry ShutOffDefON=1. The request takes that printer's
// name and driver but keeps the fixture printer's port and model.
TEST_F(InkOrderDialog, ShutOffLayoutShowsTheBar) {
  stmtest::InkOrderSetup setup;
  setup.modelLines = "ShutOffDefON=1\r\n";
  CInkOrderPrinter printer("Ink Order Shut Off", setup);
  ASSERT_TRUE(printer.Ok());
  printer.FillRecord();
  InkOrderExpInfo request = Request(6, L"0450");
  request.printerName = printer.Printer();
  request.driverName = printer.Driver();
  // Captures the trace log over the whole dialog run, so the shut-off line can be checked after it
  // returns.
  stmtest::ScopedTraceLog trace;
  Run(request, [](HWND d) {
    EXPECT_TRUE(Visible(d, IDC_IO_BAR));
    EXPECT_FALSE(Visible(d, IDC_IO_GRAPH));
    EXPECT_FALSE(Visible(d, IDC_IO_GRAPH_LOW));
    EXPECT_EQ(nullptr, FindWindowExW(d, nullptr, kSectorGraphClassName, nullptr));
    EXPECT_EQ(L"Estimated ink levels", TextOf(d, IDC_IO_HEADING));
    EXPECT_EQ(-1, Meter(d, IDC_IO_METER_BLACK)->lastCommand) << "no set-up in this layout";
    EXPECT_EQ(VIM_CYL_LOW, Meter(d, IDC_IO_METER_FIRST)->lastCommand);
    const std::wstring message = TextOf(d, IDC_IO_MESSAGE);
    EXPECT_EQ(0u, message.find(L"Click Buy Ink to order")) << message;
    // The bar: green on white, value 0, so white throughout.
    gui::CCapture bar = gui::CaptureClient(GetDlgItem(d, IDC_IO_BAR));
    // Samples the bar's centre only.
    EXPECT_TRUE(gui::Near(RGB(255, 255, 255), bar.At(bar.Width() / 2, bar.Height() / 2)));
    Screenshot(d, L"inkorder-bar");
    Click(d, IDC_IO_CANCEL);
  });
  EXPECT_NE(std::string::npos, trace.Text().find("InkOrder ShutOFF value = ENABLE"));
}

// Each call returns 2 at once, with no driver, because no dialog opens.
TEST_F(InkOrderDialog, MissingArgumentsOrPrinterOpenNothing) {
  const InkOrderExpInfo request = Request(4, L"0F5A");
  EXPECT_EQ(2, ExpInkOrderDoModal(nullptr, &request));
  EXPECT_EQ(2, ExpInkOrderDoModal(gui::SampleResources(), nullptr));
  InkOrderExpInfo noPrinter = request;
  noPrinter.printerName.clear();
  EXPECT_EQ(2, ExpInkOrderDoModal(gui::SampleResources(), &noPrinter));
  // Nothing stays registered: the meter class is gone from the library again.
  WNDCLASSA meter{};
  EXPECT_FALSE(GetClassInfoA(gui::SampleResources(), kInkMeterClassName, &meter));
}

namespace {

// The printer's reply: ready, black 12 %, colour 60 %, for the model given.
std::string MenuScenario(const std::wstring& printer, const char* model) {
  // The scenario is keyed by the printer name in ANSI. Only the model inside the device ID string
  // changes between the two tests below.
  return "[" + stmtest::ToAnsi(printer) + "]\r\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:" + model +
         ";CLS:PRINTER;\r\nChannels = 0x10000005:0x0007\r\n"
         "Status = \"@BDC ST2\" 0D 0A 0C 00  01 01 04  0F 07 03 01 01 0C 03 02 3C\r\n";
}

// Ready check for the menu dialog: its levels are read after it appears, so the stage waits until
// the first meter holds the low command.
bool LevelsShown(HWND d) {
  const CInkMeterState* first = Meter(d, IDC_IO_METER_FIRST);
  return first != nullptr && first->lastCommand == VIM_CYL_LOW;
}

}  // namespace

// The menu's dialog reads the levels from the printer; the buy-now button
// asks first (a real message box) and opens the shop link with them.
TEST_F(InkOrderDialog, MenuReadsTheLevelsAndBuyNowAsksFirst) {
  // The scenario supplies the printer's reply for this test's lifetime. The recorder keeps every
  // address the dialog asks to open, which the stages and asserts read.
  stmtest::ScopedScenario scenario(MenuScenario(m_printer.Printer(), "SX-100"));
  stmtest::ScopedAddressRecorder opened;
  const auto buyNow = [](HWND d) { PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_IO_BUYNOW, BN_CLICKED), 0); };
  const auto any = [](HWND) { return true; };
  const wchar_t* box = L"Online Ink Purchase Utility";
  // Five stages in order. The first checks the levels and clicks buy. The second cancels the
  // confirmation box. The third waits for that box to close and clicks buy again. The fourth
  // confirms. The fifth waits until an address is recorded, then cancels the dialog.
  const INT_PTR result = Run(
      Request(3, L""),
      {{nullptr, LevelsShown,
        [&](HWND d) {
          EXPECT_EQ(L"", TextOf(d, IDC_IO_TITLE));
          EXPECT_FALSE(Enabled(d, IDC_IO_REMIND));
          EXPECT_EQ(12, Meter(d, IDC_IO_METER_FIRST)->slot[1]);
          EXPECT_EQ(VIM_CYL_VALUE, Meter(d, IDC_IO_METER_FIRST + 1)->lastCommand);
          EXPECT_EQ(60, Meter(d, IDC_IO_METER_FIRST + 1)->slot[2]);
          EXPECT_EQ(L"Click Buy Ink to order ink cartridges for Ink Order Dialog online.", TextOf(d, IDC_IO_MESSAGE));
          Screenshot(d, L"inkorder-menu");
          buyNow(d);
        }},
       {box, any,
        [](HWND b) {
          Screenshot(b, L"inkorder-confirmation");
          PostMessageW(b, WM_COMMAND, IDCANCEL, 0);
        }},
       {nullptr, [box](HWND) { return FindWindowW(nullptr, box) == nullptr; }, buyNow},
       {box, any, [](HWND b) { PostMessageW(b, WM_COMMAND, IDOK, 0); }},
       {nullptr, [&](HWND) { return !opened.Lines().empty(); },
        [](HWND d) { PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_IO_CANCEL, BN_CLICKED), 0); }}});
  EXPECT_EQ(2, result);
  const auto lines = opened.Lines();
  ASSERT_EQ(1u, lines.size()) << "the cancelled question opened nothing";
  // The model appears as SX100 in the address, without the hyphen of SX-100.
  EXPECT_EQ(0u, lines[0].find("open https://shop.example.com/sx/order?mdl=SX100&cc=")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("&st=2&ink1=12&ink2=60")) << lines[0];
}

TEST_F(InkOrderDialog, PrinterOfAnotherModelLeavesTheGaugesUnread) {
  stmtest::ScopedScenario scenario(MenuScenario(m_printer.Printer(), "SX-200"));
  // Records the calls made to the printer, so the test can show the status was never asked for.
  stmtest::ScopedCallLog calls;
  // The read's end has one writer of the trace log: the dialog's thread.
  stmtest::ScopedTraceLog trace;
  // The step waits until the trace log shows the read has ended, so the gauges are checked in
  // their final state.
  Run(
      Request(3, L""),
      [](HWND d) {
        const CInkMeterState* first = Meter(d, IDC_IO_METER_FIRST);
        EXPECT_EQ(VIM_CYL_FLAGGED, first->lastCommand);
        EXPECT_EQ(0, first->slot[1]);
        EXPECT_EQ(0, first->showMark);
        EXPECT_EQ(1, first->kind) << "levels unknown: kind 1";
        Screenshot(d, L"inkorder-levels-unknown");
        PostMessageW(d, WM_CLOSE, 0, 0);
      },
      [&trace](HWND) { return trace.Text().find("levels not read") != std::string::npos; });
  const std::vector<std::string> asked = calls.Lines();
  EXPECT_TRUE(stmtest::AnyLineContains(asked, "QvGetDeviceID")) << "the printer was asked for its model";
  EXPECT_FALSE(stmtest::AnyLineContains(asked, "QvGetAvailableChannel")) << "another model: no status asked for";
}
