// The progress band of the status window: the job being printed (document,
// sheets, remaining time, paper), the printer animation, the progress bar,
// the job buttons (stop, pause, cancel), the ink-order link and the
// front-end button.
#pragma once
#include <memory>
#include <string>

#include "core/controls/barcontrol.h"
#include "core/controls/linktext.h"
#include "core/controls/picturecontrol.h"
#include "core/statuswindow/statusband.h"

class CProgressView : public CStatusBand {
 public:
  CProgressView() : CStatusBand(1) {}
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) override;

  // Ink ordering is offered for the printer: the link shows.
  void SetInkOrderAvailable(bool available);
  // The job buttons as the status window commands leave them.
  void EnableJobButtons(bool enable);

  const CBarControl* Bar() const { return m_bar.get(); }
  const CPictureControl* Animation() const { return m_animation.get(); }

 private:
  void SetPaperText(const CPMJobRecord& record);

  std::unique_ptr<CBarControl> m_bar;
  std::unique_ptr<CPictureControl> m_animation;
  std::unique_ptr<CLinkText> m_link;
  bool m_inkOrder = false;
  DWORD m_jobId = 0;
  bool m_paused = false;
  bool m_paperShown = false;
  WORD m_paperCodes[3] = {};
};
