// A screenshot of each visible dialog type with realistic content, under
// out/screens/ for review; the hidden type must not show at all.
#include "views_fixture.h"

namespace views_test {
namespace {

void Save(HWND hwnd, const wchar_t* name) {
  ASSERT_TRUE(gui::WaitIdle());
  const gui::CCapture image = gui::CaptureWindow(hwnd);
  ASSERT_FALSE(image.Empty());
  EXPECT_TRUE(gui::SaveScreenshot(image, name));
}

TEST_F(ViewsTest, ScreenshotPopup) {
  views.SetFlags(true, true, true);
  auto status = Status(Reply{0x00, 0x05, {}, {0, 60}, 31, "Invoice 2024-117.pdf"});
  ASSERT_TRUE(status);
  views.SetViewStatus(status.get(), Job(31, L"Invoice 2024-117.pdf", 2, 5));
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  views.SetViewStatus(status.get(), Job(31, L"Invoice 2024-117.pdf", 2, 5));
  EXPECT_TRUE(IsWindowVisible(Hwnd()));
  Save(Hwnd(), L"status-window-popup");
}

TEST_F(ViewsTest, ScreenshotDetail) {
  views.SetFlags(true, true, true);
  auto status = Status(Reply{0x04, -1, {}, {72, 46}});
  ASSERT_TRUE(status);
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  views.SetViewStatus(status.get(), CProgressInfo{});
  EXPECT_TRUE(IsWindowVisible(Hwnd()));
  Save(Hwnd(), L"status-window-detail");
}

TEST_F(ViewsTest, ScreenshotProgress) {
  views.SetFlags(true, true, true);
  auto status = Status(Reply{0x07, -1, {0x17}, {64, 18}, 58, "Garden plan.pdf"});
  ASSERT_TRUE(status);
  CProgressInfo job = Job(58, L"Garden plan.pdf", 4, 10);
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  views.SetViewStatus(status.get(), job);
  EXPECT_TRUE(IsWindowVisible(Hwnd()));
  Save(Hwnd(), L"status-window-progress");

  views.ChangeDialogType(STM_DLGTYPE_HIDEPROGRESS);
  views.SetViewStatus(status.get(), job);
  ASSERT_TRUE(gui::WaitIdle());
  EXPECT_FALSE(IsWindowVisible(Hwnd()));
}

}  // namespace
}  // namespace views_test
