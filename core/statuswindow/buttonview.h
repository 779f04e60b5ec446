// The button band of the status window: the main button (IDOK) and the sub
// button, whose texts are the strings of the button types the status asks
// for, the ink-order link and the front-end button.
//
// Modes: 1 pop-up (the sub button is the default), 2 detail (the main
// button is), 3 and 4 (the band is hidden and its buttons disabled).
#pragma once
#include <memory>

#include "core/controls/linktext.h"
#include "core/statuswindow/statusband.h"

class CButtonView : public CStatusBand {
 public:
  CButtonView() : CStatusBand(4) {}
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void SetMode(int mode) override;
  bool SetFocusToDefault() override;

  // Texts of the two button types; a type of 0, or one whose string is
  // missing, hides its button.
  void SetButtonTypes(int mainType, int subType);
  // The status window commands disable both buttons while a command runs.
  void EnableMainAndSub(bool enable);
  void SetInkOrderAvailable(bool available);

 private:
  void ApplyButtons();
  int DefaultButton() const;

  std::unique_ptr<CLinkText> m_link;
  bool m_mainText = false;
  bool m_subText = false;
  bool m_commandsEnabled = true;
};
