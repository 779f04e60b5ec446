// The support band of the status window: the button that opens the
// support address. It shows when an address was found and is enabled only
// when HTML documents can be opened.
#pragma once
#include "core/statuswindow/statusband.h"

class CSupportView : public CStatusBand {
 public:
  CSupportView() : CStatusBand(2) {}
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) override;
  void SetFlags(bool supportFound, bool htmHandler);

 private:
  void Apply();
  bool m_supportFound = false;
  bool m_htmHandler = false;
};
