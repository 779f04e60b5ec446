// The entry icon dialog (template 145 of the driver's resource library):
// asks once whether the printer gets its tray icon, with a picture that
// alternates between the notification area with the icon (bitmap 501) and
// without it (500), taken from the bitmap library when one is loaded, else
// from the resource library.
//
//   HANDLE guard = nullptr;
//   if (!CEntryIconDlg::CreateMutex(printer, &guard)) ... another one is open
//   CEntryIconDlg dialog(resources, bitmaps);
//   INT_PTR answer = dialog.DoModal();   // 1 OK, 2 Cancel, -1 no window
//
// One dialog per printer across processes: the named mutex of
// EntryIconDlgMutexName (core/trayreg) is held while it is open.
#pragma once
#include <windows.h>

#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"

class CEntryIconDlg : public CDialogBase {
 public:
  // `bitmaps` may be null: the pictures then come from `resources`.
  CEntryIconDlg(HINSTANCE resources, HINSTANCE bitmaps);
  ~CEntryIconDlg() override;

  // 1 when an entry icon dialog runs for the printer (its mutex exists).
  static int MultiEntryIconDlgCheck(const wchar_t* printer);
  // 1 and the new mutex when no other entry icon dialog runs for the
  // printer; 0 otherwise.
  static int CreateMutex(const wchar_t* printer, HANDLE* mutex);

  static constexpr UINT_PTR kAnimationTimer = 20;
  static constexpr UINT kAnimationPeriodMs = 1000;
  static constexpr int kPictureWidth = 105;
  static constexpr int kPictureHeight = 80;
  // The picture shown now: 0 with the icon (501), 1 without (500).
  int ShownImage() const { return m_image; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Finds the picture and the text and loads the two images.
  void AttachControls();

 private:
  void ShowImage(int index);

  HWND m_picture = nullptr;
  HWND m_text = nullptr;
  HINSTANCE m_pictureModule;
  CScopedGdiObject m_images[2];  // 501, then 500
  int m_image = 0;
};
