// The message band of the status window: the status picture (animated),
// the status title in 12-point type, the status message, the document line,
// the logo and the troubleshooting button with its icon.
//
// Mode 1 (pop-up) shows the document line; mode 2 (detail) hides it and
// lets the message take its place.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/consumables/inkmessage.h"
#include "core/controls/picturecontrol.h"
#include "core/statuswindow/statusband.h"
#include "core/status/statustables.h"
#include "foundation/scopedwin.h"

// Default interval of a status animation.
inline constexpr UINT kStatusPictureIntervalMs = 750;

// The picture of a status: its category row names an overlay icon (value 0,
// shown when value 1 is non-zero, blinking when value 4 is non-zero), a
// still picture (value 2) and an animation (value 3). The animation, else
// the still picture, is looked up as a frame list (an RCDATA resource of
// that number in the bitmap library, else the resource library); without
// one it is a bitmap of that number, a single frame.
struct CStatusPicture {
  std::vector<int> frames;
  UINT intervalMs = kStatusPictureIntervalMs;
  int iconId = 0;
  bool blink = false;
};
CStatusPicture StatusPictureOf(const StatusCategoryRow& category, HMODULE bitmapLibrary, HMODULE resources);

class CMessageView : public CStatusBand {
 public:
  CMessageView() : CStatusBand(0) {}
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void SetMode(int mode) override;
  void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) override;

  const CPictureControl* Picture() const { return m_picture.get(); }

 private:
  std::unique_ptr<CPictureControl> m_picture;
  std::unique_ptr<CPictureControl> m_logo;
  CScopedGdiObject m_titleFont;
  std::wstring m_printerName;
  HMODULE m_bitmapLibrary = nullptr;
  std::wstring m_document;
  bool m_textsShown = false;  // title and message of m_messageId and m_facts
  int32_t m_messageId = 0;
  CInkMessageFacts m_facts;
  int m_messageHeight = 0;     // the template's height of the message
  int m_messageHeightWide = 0; // down to the document line's bottom
};
