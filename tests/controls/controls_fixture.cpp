/*
 * Builds the controls test dialog for each test: it loads the sample resource library, registers
 * the meter window classes into it and creates the dialog host from its template. TearDown
 * destroys the dialog before the classes are unregistered, because a window class cannot be
 * unregistered while windows of it exist.
 */
#include "controls_fixture.h"

namespace controls_test {

void ControlsDialog::SetUp() {
  m_resources = gui::SampleResources();
  ASSERT_NE(nullptr, m_resources) << "sxres.dll beside the test program";
  ASSERT_EQ(1, RegisterMeterClasses(m_resources));
  m_dialog = std::make_unique<gui::CDialogHost>(m_resources, IDD_CONTROLS_TEST, kDialogFace);
  ASSERT_NE(nullptr, m_dialog->Hwnd()) << "test dialog " << IDD_CONTROLS_TEST << ": " << GetLastError();
  ASSERT_TRUE(gui::WaitIdle());
}

void ControlsDialog::TearDown() {
  m_dialog.reset();
  if (m_resources) UnregisterMeterClasses(m_resources);
}

HWND ControlsDialog::CreateControl(const char* className, int id, int x, int y, int width, int height) {
  HWND hwnd = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE, x, y, width, height, m_dialog->Hwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_resources, nullptr);
  EXPECT_TRUE(gui::WaitIdle()) << "not painted yet";
  return hwnd;
}

void SaveDialogScreenshot(HWND dialog, const wchar_t* name) {
  ASSERT_TRUE(gui::WaitIdle());
  EXPECT_TRUE(gui::SaveScreenshot(gui::CaptureClient(dialog), name)) << "screenshot";
}

}  // namespace controls_test
