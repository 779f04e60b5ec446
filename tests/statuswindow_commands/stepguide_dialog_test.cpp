// The step guide dialog on real windows: the sample library's ink guide
// (three pages, frames on the first two) walked with its buttons, the
// buttons each page's flags ask for, and guides that are cut short or lack
// the caption's terminator. The dialog runs on the test's thread; a driver
// thread looks at it and presses its buttons.
#include "core/statuswindow/stepguidedlg.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "core/statuswindow/statusres.h"
#include "tests/statuswindow_commands/commands_util.h"
#include "tests/support/gui_harness.h"
#include "tests/support/wait_until.h"

namespace {

namespace gui = stmtest::gui;

constexpr int kInkGuide = 11011;
constexpr int kPaperGuide = 11012;

HMODULE BadGuides() {
  static HMODULE library = LoadLibraryW((stmtest::ProgramFolder() + L"guides_bad_res.dll").c_str());
  return library;
}

HRSRC Guide(HMODULE library, int id) { return FindResourceW(library, MAKEINTRESOURCEW(id), RT_RCDATA); }

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// What a page shows, read from outside the dialog's thread.
struct CPageSeen {
  std::wstring caption;
  std::wstring text;
  bool framesShown, backShown, backEnabled, nextShown, nextEnabled, finishShown, finishEnabled, closeShown;
  int defaultId;
  int focusId;
  RECT textRect;
  RECT framesRect;
};

CPageSeen Look(HWND dialog, DWORD threadId) {
  // Whatever the last click started has been handled and painted.
  SendMessageW(dialog, WM_NULL, 0, 0);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  auto item = [&](int id) { return GetDlgItem(dialog, id); };
  auto shown = [&](int id) { return IsWindowVisible(item(id)) != FALSE; };
  auto enabled = [&](int id) { return IsWindowEnabled(item(id)) != FALSE; };
  CPageSeen seen{};
  seen.caption = Text(dialog);
  seen.text = Text(item(IDC_GUIDE_TEXT));
  seen.framesShown = shown(IDC_GUIDE_FRAMES);
  seen.backShown = shown(IDC_GUIDE_BACK);
  seen.backEnabled = enabled(IDC_GUIDE_BACK);
  seen.nextShown = shown(IDC_GUIDE_NEXT);
  seen.nextEnabled = enabled(IDC_GUIDE_NEXT);
  seen.finishShown = shown(IDOK);
  seen.finishEnabled = enabled(IDOK);
  seen.closeShown = shown(IDC_GUIDE_CANCEL);
  seen.defaultId = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(threadId, &info);
  seen.focusId = info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0;
  GetWindowRect(item(IDC_GUIDE_TEXT), &seen.textRect);
  GetWindowRect(item(IDC_GUIDE_FRAMES), &seen.framesRect);
  return seen;
}

void Press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Runs the dialog here and `drive` on a thread of its own with the dialog's
// window once it shows (null when it never did).
INT_PTR RunGuide(CStepGuideDlg& guide, const std::function<void(HWND, DWORD)>& drive) {
  const DWORD self = GetCurrentThreadId();
  std::thread driver([&] {
    gui::EnterTestDesktop();  // where the dialog shows
    drive(cmdtest::WaitForDialogOfThread(self, IDC_GUIDE_TEXT), self);
  });
  const INT_PTR code = guide.DoModal();
  driver.join();
  return code;
}

class StepGuide : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
};

TEST_F(StepGuide, WalksThePagesWithTheButtonsTheirFlagsAskFor) {
  CStepGuideDlg guide(nullptr, gui::SampleResources(), Guide(gui::SampleResources(), kInkGuide));
  CPageSeen first{}, middle{}, last{}, backAgain{};
  bool framesPlay = false;
  const INT_PTR code = RunGuide(guide, [&](HWND dialog, DWORD thread) {
    if (dialog == nullptr) return;
    first = Look(dialog, thread);
    // Two frames, 500 ms apart: the picture changes.
    HWND frames = GetDlgItem(dialog, IDC_GUIDE_FRAMES);
    const gui::CCapture before = gui::CaptureClient(frames);
    framesPlay = stmtest::WaitUntil(
        [&] {
          const gui::CCapture now = gui::CaptureClient(frames);
          return now.Width() == before.Width() &&
                 !std::equal(now.Bits(), now.Bits() + now.Width() * now.Height(), before.Bits());
        },
        5000);
    gui::SaveScreenshot(gui::CaptureWindow(dialog), L"step-guide-first-page");
    Press(dialog, IDC_GUIDE_NEXT);
    middle = Look(dialog, thread);
    // A real click on the button.
    HWND next = GetDlgItem(dialog, IDC_GUIDE_NEXT);
    gui::PostMouse(next, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    gui::PostMouse(next, WM_LBUTTONUP, 5, 5, 0);
    const std::wstring lastText = cmdtest::ResourceText(11102);
    stmtest::WaitUntil([&] { return Text(GetDlgItem(dialog, IDC_GUIDE_TEXT)) == lastText; }, 5000);
    last = Look(dialog, thread);
    gui::SaveScreenshot(gui::CaptureWindow(dialog), L"step-guide-last-page");
    Press(dialog, IDC_GUIDE_BACK);
    backAgain = Look(dialog, thread);
    Press(dialog, IDC_GUIDE_NEXT);
    Press(dialog, IDOK);
  });
  EXPECT_EQ(IDOK, code);

  const std::wstring caption = L"Replacing an ink cartridge";
  EXPECT_EQ(caption, first.caption);
  EXPECT_EQ(cmdtest::ResourceText(11100), first.text);
  EXPECT_TRUE(first.framesShown);
  EXPECT_TRUE(framesPlay) << "the page's two frames take turns";
  EXPECT_TRUE(first.nextShown && first.nextEnabled);
  EXPECT_FALSE(first.finishShown);
  EXPECT_TRUE(first.backShown);
  EXPECT_FALSE(first.backEnabled);
  EXPECT_FALSE(first.closeShown);
  EXPECT_EQ(IDC_GUIDE_NEXT, first.defaultId);
  EXPECT_EQ(IDC_GUIDE_NEXT, first.focusId);

  EXPECT_EQ(cmdtest::ResourceText(11101), middle.text);
  EXPECT_TRUE(middle.backEnabled && middle.nextEnabled && middle.framesShown);

  EXPECT_EQ(cmdtest::ResourceText(11102), last.text);
  EXPECT_FALSE(last.framesShown) << "the last page has no frames";
  EXPECT_EQ(first.framesRect.left, last.textRect.left) << "its text takes the frames' room";
  EXPECT_TRUE(last.finishShown && last.finishEnabled);
  EXPECT_FALSE(last.nextShown);
  EXPECT_TRUE(last.backEnabled);
  EXPECT_TRUE(last.closeShown);
  EXPECT_EQ(IDOK, last.defaultId);
  EXPECT_EQ(IDOK, last.focusId);

  EXPECT_EQ(cmdtest::ResourceText(11101), backAgain.text);
}

TEST_F(StepGuide, CloseButtonAndCaptionCloseEndIt) {
  {
    CStepGuideDlg guide(nullptr, gui::SampleResources(), Guide(gui::SampleResources(), kPaperGuide));
    EXPECT_EQ(IDC_GUIDE_CANCEL, RunGuide(guide, [](HWND dialog, DWORD) {
                if (dialog == nullptr) return;
                Press(dialog, IDC_GUIDE_NEXT);
                Press(dialog, IDC_GUIDE_CANCEL);
              }));
  }
  CStepGuideDlg guide(nullptr, gui::SampleResources(), Guide(gui::SampleResources(), kPaperGuide));
  EXPECT_EQ(IDCANCEL, RunGuide(guide, [](HWND dialog, DWORD) {
              if (dialog != nullptr) PostMessageW(dialog, WM_CLOSE, 0, 0);
            }));
}

// A guide that cannot be read ends at once, without a window; a caption
// without its terminator leaves the template's caption.
TEST_F(StepGuide, BadGuidesAreRefusedOrShownWithoutTheirCaption) {
  ASSERT_NE(nullptr, BadGuides());
  for (HRSRC resource : {static_cast<HRSRC>(nullptr), Guide(BadGuides(), 11091)}) {
    CStepGuideDlg guide(nullptr, BadGuides(), resource);
    EXPECT_EQ(IDCANCEL, guide.DoModal());
    EXPECT_EQ(nullptr, guide.Hwnd());
  }
  CStepGuideDlg guide(nullptr, BadGuides(), Guide(BadGuides(), 11092));
  CPageSeen seen{};
  EXPECT_EQ(IDOK, RunGuide(guide, [&](HWND dialog, DWORD thread) {
              if (dialog == nullptr) return;
              seen = Look(dialog, thread);
              Press(dialog, IDC_GUIDE_NEXT);
              Press(dialog, IDOK);
            }));
  EXPECT_EQ(L"How to Fix", seen.caption);
  EXPECT_FALSE(seen.text.empty());
}

}  // namespace
