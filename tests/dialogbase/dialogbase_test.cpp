// CDialogBase on real windows: the loop, the owner, the slots in their
// order, the window's user data, centring and the font substitution. Each
// test dialog drives itself from posted messages, since Run holds the
// thread until the loop ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/statuswindow/dialogbase.h"
#include "kit/resources/sxres_ids.h"
#include "tests/support/gui_harness.h"

namespace {

namespace gui = stmtest::gui;

// Private message numbers in the WM_APP range. The first runs the test's step; the second checks
// PreTranslateMessage.
constexpr UINT WM_TEST_STEP = WM_APP + 1;
constexpr UINT WM_TEST_SWALLOWED = WM_APP + 2;

// Records the slot calls and runs `step` when the dialog is up.
class CTestDialog : public CDialogBase {
 public:
  // Templates come from the sample resources; a template number of 0 is also allowed.
  CTestDialog(HWND owner, int templateId) : CDialogBase(owner, gui::SampleResources(), templateId) {}

  // The slot names in the order they were called. The step runs once from the posted WM_TEST_STEP.
  std::vector<std::string> calls;
  std::function<void(CTestDialog&)> step;
  // The value PreTranslateMessage returns for WM_TEST_SWALLOWED. The two counters show whether the
  // message reached DialogProc after that.
  bool swallow = false;
  int swallowedSeen = 0;
  int swallowedReachedProc = 0;
  // GWLP_USERDATA as read inside OnInitDialog. The run test expects the CDialogBase pointer of
  // this object.
  LONG_PTR userDataAtInit = 0;

  using CDialogBase::EndLoop;

 protected:
  void OnCreate(HWND hwnd) override {
    // Records whether the window passed in is already the dialog's own Hwnd().
    calls.push_back(hwnd == Hwnd() ? "OnCreate" : "OnCreate(other window)");
  }
  BOOL OnInitDialog() override {
    calls.push_back("OnInitDialog");
    userDataAtInit = GetWindowLongPtrW(Hwnd(), GWLP_USERDATA);
    // Posted rather than called directly, so the step runs only once DoModal's loop is pumping.
    PostMessageW(Hwnd(), WM_TEST_STEP, 0, 0);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Only the test message is considered, and returning `swallow` decides whether it goes any
    // further.
    if (msg->message != WM_TEST_SWALLOWED) return FALSE;
    ++swallowedSeen;
    return swallow;
  }
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TEST_STEP) {
      if (step) step(*this);
      return TRUE;
    }
    if (message == WM_TEST_SWALLOWED) {
      ++swallowedReachedProc;
      return TRUE;
    }
    // Recorded before the base handles WM_DESTROY, so the order of calls shows up in `calls`.
    if (message == WM_DESTROY) calls.push_back("WM_DESTROY");
    return CDialogBase::DialogProc(message, wParam, lParam);
  }
};

// A plain top-level window to own the dialogs.
class COwner {
 public:
  COwner() {
    // The test desktop is entered before any window is created.
    gui::EnterTestDesktop();
    m_hwnd = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
  }
  ~COwner() { DestroyWindow(m_hwnd); }
  HWND Hwnd() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
};

std::wstring FaceOf(HWND hwnd, LONG* height = nullptr) {
  LOGFONTW lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  // An empty name means the window has no font set or the font could not be read. `height` is
  // written only on success.
  if (!font || !GetObjectW(font, sizeof(lf), &lf)) return L"";
  if (height) *height = lf.lfHeight;
  return lf.lfFaceName;
}

TEST(DialogBase, RunWithoutATemplateNumberOpensNothing) {
  COwner owner;
  CTestDialog dialog(owner.Hwnd(), 0);
  // Template 0 opens nothing: DoModal gives −1, no slot runs and the owner stays enabled.
  EXPECT_EQ(-1, dialog.DoModal());
  EXPECT_TRUE(dialog.calls.empty());
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
}

TEST(DialogBase, AMissingTemplateGivesBackTheOwner) {
  COwner owner;
  // A template number not found in the resources also gives −1, the owner is enabled again and no
  // window is left.
  CTestDialog dialog(owner.Hwnd(), 18999);
  EXPECT_EQ(-1, dialog.DoModal());
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
  EXPECT_EQ(nullptr, dialog.Hwnd());
}

TEST(DialogBase, RunsItsLoopWithTheOwnerDisabledAndAnswersTheQuitCode) {
  COwner owner;
  CTestDialog dialog(owner.Hwnd(), IDD_DIALOGBASE_TEST);
  bool ownerEnabledInside = true;
  bool running = false;
  HWND parent = nullptr;
  dialog.step = [&](CTestDialog& d) {
    // Read inside the loop: the owner is disabled, IsRunning is true and the dialog is owned by
    // the owner window.
    ownerEnabledInside = IsWindowEnabled(owner.Hwnd()) != 0;
    running = d.IsRunning();
    parent = GetWindow(d.Hwnd(), GW_OWNER);
    // The value passed here is what DoModal returns.
    d.EndLoop(42);
  };
  EXPECT_EQ(42, dialog.DoModal());

  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(running);
  EXPECT_EQ(owner.Hwnd(), parent);
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_EQ(nullptr, dialog.Hwnd());
  // The stored pointer is the CDialogBase subobject, cast the same way as here.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<CDialogBase*>(&dialog)), dialog.userDataAtInit);
  EXPECT_EQ((std::vector<std::string>{"OnCreate", "OnInitDialog", "WM_DESTROY"}), dialog.calls);
}

TEST(DialogBase, AnOwnerThatWasDisabledStaysDisabled) {
  COwner owner;
  EnableWindow(owner.Hwnd(), FALSE);
  CTestDialog dialog(owner.Hwnd(), IDD_DIALOGBASE_TEST);
  // The owner was disabled before DoModal, so it must not be enabled again when the loop ends.
  dialog.step = [](CTestDialog& d) { d.EndLoop(1); };
  EXPECT_EQ(1, dialog.DoModal());
  EXPECT_FALSE(IsWindowEnabled(owner.Hwnd()));
}

TEST(DialogBase, PreTranslateComesFirstAndCanSwallow) {
  // With swallow true, PreTranslateMessage keeps the message from DialogProc. With false, it still
  // sees the message once and then lets it through.
  for (const bool swallow : {true, false}) {
    CTestDialog dialog(nullptr, IDD_DIALOGBASE_TEST);
    dialog.swallow = swallow;
    dialog.step = [](CTestDialog& d) {
      PostMessageW(d.Hwnd(), WM_TEST_SWALLOWED, 0, 0);
      // After the message above has gone through the loop.
      PostMessageW(d.Hwnd(), WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(1, dialog.swallowedSeen) << swallow;
    EXPECT_EQ(swallow ? 0 : 1, dialog.swallowedReachedProc) << swallow;
  }
}

TEST(DialogBase, KeysGoThroughTheDialogManager) {
  // Escape reaches the dialog as IDCANCEL only through IsDialogMessageW.
  CTestDialog dialog(nullptr, IDD_DIALOGBASE_TEST);
  // The keys are posted so they pass through the loop, where the dialog manager turns Escape into
  // IDCANCEL.
  dialog.step = [](CTestDialog& d) {
    HWND edit = GetDlgItem(d.Hwnd(), IDC_DIALOGBASE_EDIT);
    SetFocus(edit);
    gui::PostKey(edit, VK_ESCAPE, true);
    gui::PostKey(edit, VK_ESCAPE, false);
  };
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
}

TEST(DialogBase, ADialogDestroyedFromOutsideEndsItsLoop) {
  CTestDialog dialog(nullptr, IDD_DIALOGBASE_TEST);
  // Destroying the window from outside ends the loop with IDCANCEL and clears Hwnd().
  dialog.step = [](CTestDialog& d) { DestroyWindow(d.Hwnd()); };
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(nullptr, dialog.Hwnd());
}

TEST(DialogBase, CentresTheDialogOnTheScreen) {
  CTestDialog dialog(nullptr, IDD_DIALOGBASE_TEST);
  RECT rc{};
  dialog.step = [&](CTestDialog& d) {
    GetWindowRect(d.Hwnd(), &rc);
    d.EndLoop(1);
  };
  dialog.DoModal();
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  EXPECT_GT(width, 0);
  // Integer halving of the free space. For example, a 300-wide dialog on a 1920-wide screen starts
  // at x = 810.
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - width) / 2, rc.left);
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - height) / 2, rc.top);
}

class DialogFont : public ::testing::Test {
 protected:
  // The forced double-byte setting is undone after each test so later tests see the real system.
  void TearDown() override { dialogbase_testing::ResetDoubleByteSystem(); }
};

TEST_F(DialogFont, DoubleByteSystemsGetTheDefaultGuiFontOfTheSameSize) {
  LOGFONTW gui{};
  ASSERT_NE(0, GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui));
  // If the default GUI font already were the template face, substitution could not be seen.
  ASSERT_NE(0, lstrcmpiW(gui.lfFaceName, L"MS Sans Serif")) << "the default GUI font must differ for this test";

  struct Case {
    bool doubleByte;
    bool substituted;
  };
  // Without double-byte the template face stays. With it, the default GUI font takes its place.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    dialogbase_testing::ForceDoubleByteSystem(c.doubleByte);
    CTestDialog dialog(nullptr, IDD_DIALOGBASE_TEST);
    std::wstring editFace, buttonFace;
    LONG editHeight = 0, originalHeight = 0;
    int objectsInside = 0;
    dialog.step = [&](CTestDialog& d) {
      editFace = FaceOf(GetDlgItem(d.Hwnd(), IDC_DIALOGBASE_EDIT), &editHeight);
      buttonFace = FaceOf(GetDlgItem(d.Hwnd(), IDOK));
      objectsInside = gui::GdiObjectCount();
      d.EndLoop(1);
    };
    // The template's own size, from a dialog without substitution.
    {
      // A reference dialog run without substitution gives the template's own font height. The
      // forced setting is restored afterwards.
      dialogbase_testing::ForceDoubleByteSystem(false);
      CTestDialog plain(nullptr, IDD_DIALOGBASE_TEST);
      plain.step = [&](CTestDialog& d) {
        FaceOf(GetDlgItem(d.Hwnd(), IDC_DIALOGBASE_EDIT), &originalHeight);
        d.EndLoop(1);
      };
      plain.DoModal();
      dialogbase_testing::ForceDoubleByteSystem(c.doubleByte);
    }
    const int objectsBefore = gui::GdiObjectCount();
    dialog.DoModal();
    ASSERT_TRUE(gui::WaitIdle());
    const std::wstring expected = c.substituted ? gui.lfFaceName : L"MS Sans Serif";
    EXPECT_EQ(expected, editFace) << c.doubleByte;
    EXPECT_EQ(expected, buttonFace) << c.doubleByte;
    // The substitute keeps the height the template asked for.
    EXPECT_EQ(originalHeight, editHeight) << c.doubleByte;
    // The object counts are compared only when the count before was not negative.
    if (c.substituted && objectsBefore >= 0) {
      EXPECT_GT(objectsInside, objectsBefore);
      // One more object exists while the dialog is up, and the count returns to its earlier value
      // once the window has gone.
      EXPECT_EQ(objectsBefore, gui::GdiObjectCount()) << "the substitute font is deleted with the window";
    }
  }
}

}  // namespace
