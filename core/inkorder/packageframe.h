// The windows of the package pop-up (packagepopup.h): CMainFrame, the plain
// form (template 120 of the package resource library, a picture of the
// first form's numbering), and CMainFrame2, the form with a shop button
// (template 129, picture and ink text from the library's ink table).
//
//   CPackageFrameContext context{...};
//   CMainFrame2 frame(context);
//   frame.DoModal();   // kPackageFrameClosed once the user closes it
//
// Caller's thread; the window runs its own message loop (dialog base).
#pragma once
#include <windows.h>

#include <string>

#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"

// Exit value of a pop-up closed by the user or for a missing text.
inline constexpr int kPackageFrameClosed = 2;

struct CPackageFrameContext {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  std::wstring modelId;
  std::wstring inkNumber;
  bool inkEnd = false;       // status word "End" (else "Low")
  std::wstring monitorKey;   // the printer's monitoring key below HKEY_CURRENT_USER
  std::wstring siteNumber;   // shop form only
  std::wstring linkTemplate; // shop form only: string 31139
  HINSTANCE resources = nullptr;  // package resource library: templates, strings, ink table
  HINSTANCE bitmaps = nullptr;    // package bitmap library: pictures
};

class CMainFrame : public CDialogBase {
 public:
  explicit CMainFrame(const CPackageFrameContext& context);
  ~CMainFrame() override;

  const wchar_t* StatusWord() const { return m_context.inkEnd ? L"End" : L"Low"; }
  int PictureId() const { return m_pictureId; }

 protected:
  CMainFrame(const CPackageFrameContext& context, int templateId);

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The picture (and for the shop form the ink text) of the ink's colour;
  // false when the ink has no state or the library lacks what it needs.
  virtual bool SelectInkInfo();
  // The window's texts; false when one of the strings is missing.
  virtual bool SetTexts();
  virtual void OnCommand(UINT id);

  // "Color" of the ink position ("BK" when missing); false without the key.
  bool ReadInkColour(std::wstring& letters) const;
  bool SetItemString(int controlId, UINT stringId);
  void OnPrintImage();
  void OnPrintImageType1_2();

  CPackageFrameContext m_context;
  int m_pictureId = 0;

 private:
  void ShowPicture();
  CScopedGdiObject m_picture;
};

class CMainFrame2 : public CMainFrame {
 public:
  explicit CMainFrame2(const CPackageFrameContext& context);

  const std::wstring& InkText() const { return m_inkText; }
  // The shop page's address: the link template with the model ID, the ink
  // text and the site number, each percent-encoded; empty when the template
  // misfits or is no web address.
  std::wstring ShopLink() const;

 protected:
  bool SelectInkInfo() override;
  bool SetTexts() override;
  void OnCommand(UINT id) override;
  void OnOpenUrl();

 private:
  std::wstring m_inkText;
};
