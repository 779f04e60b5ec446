// CStepGuideDlg: the step guide of a status's troubleshooting (template 103
// of the resource library). Each page shows its text and plays its frames
// (bitmaps first, first + 1, ... of the resource library); back and next
// move between pages as the page flags allow, and finish (the last page),
// cancel or closing end it.
//
//   CStepGuideDlg guide(owner, BaseInfo().m_hResourceInstance, status.GetTroubleResource());
//   guide.DoModal();   // IDCANCEL at once when the resource cannot be read
//
// Runs on the calling thread with its own loop (CDialogBase); the owner
// stays disabled meanwhile.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>

#include "core/statuswindow/dialogbase.h"
#include "core/statuswindow/stepguide.h"

class CPictureControl;

class CStepGuideDlg : public CDialogBase {
 public:
  static constexpr UINT kFrameIntervalMs = 500;

  CStepGuideDlg(HWND owner, HMODULE resources, HRSRC guide);
  ~CStepGuideDlg() override;

  // Reads the guide, then runs the dialog: the code that ended it (IDOK,
  // IDCANCEL or IDC_GUIDE_CANCEL); IDCANCEL without a window when the guide
  // cannot be read.
  INT_PTR DoModal() override;

  // For the tests: the page shown and the guide as read.
  size_t PageIndex() const { return m_page; }
  const std::optional<stepguide::Guide>& Guide() const { return m_guide; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool ReadGuide();
  void ShowPage(size_t index);
  void ShowItem(int id, bool shown, bool enabled);

  HMODULE m_resources;
  HRSRC m_resource;
  std::optional<stepguide::Guide> m_guide;
  size_t m_page = 0;
  std::unique_ptr<CPictureControl> m_frames;
  RECT m_textRect = {};    // the page text as the template places it
  RECT m_framesRect = {};  // the frames, whose room the text takes on a page without them
};
