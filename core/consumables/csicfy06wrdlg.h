// The cartridge notice dialogs (see csicnotice.h for the entry point).
// CCsicFY06WrDlg is the default notice; CCsicFY06WrDlg2 to 4 are the
// variants, which differ only in their row of NoticeVariantTable: template,
// string numbers, text lines, default icon position and the how-to-buy
// button.
//
//   CCsicFY06WrDlg3 notice(owner, helpFlag, flags, meter);
//   INT_PTR answer = notice.DoModal();     // IDOK, IDCANCEL, 16; -1 when no window opened
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"

class CProgressMeter;

struct NoticeVariantLayout {
  int templateId;
  UINT mainMessage;
  UINT firstLine;        // the message lines follow one after the other
  int lineCount;         // 3 or 4
  UINT iconPosition;     // "XXXXYYYY" hex
  UINT iconSize;         // same form
  UINT background;       // hex 0x00BBGGRR
  UINT helpFileName;
  UINT firstStyle;       // groups of four strings (size, weight, face, colour), 10 apart
  int styleGroups;       // main message, cartridge lines, then one per message line
  bool howToBuy;         // button 32104 with the link of string 33012
  int iconX, iconY;      // icon position when its string is missing
};
// Rows: default, 2, 3, 4.
extern const NoticeVariantLayout NoticeVariantTable[4];

// One text group's look, from four strings.
struct NoticeStyle {
  CScopedGdiObject font;  // none when the size is missing
  bool hasColour = false;
  COLORREF colour = 0;
};

class CCsicFY06WrDlg : public CDialogBase {
 public:
  CCsicFY06WrDlg(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter);
  ~CCsicFY06WrDlg() override;

  INT_PTR DoModal() override;

  // For the tests.
  const std::wstring& HelpFilePath() const { return m_szHelpFile; }
  const NoticeVariantLayout& Layout() const { return m_layout; }

 protected:
  CCsicFY06WrDlg(const NoticeVariantLayout& layout, HWND owner, int helpFlag, const int32_t flags[2],
                 CProgressMeter* meter);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void MakeMsgString();
  void SetHelpFile();
  void SetControlAttributes();
  void ShowControls();
  void BringToFront();
  void OnPaint();
  INT_PTR OnCtlColor(HDC dc, HWND control);
  void OnHelp();
  void OnHowToBuy();
  void End(int code);
  std::wstring Text(UINT id) const;
  // Text controls in the order of the style groups.
  std::vector<int> StyledControls() const;

  NoticeVariantLayout m_layout;
  int m_nHelpFlag;
  int32_t m_flags[2];
  CProgressMeter* m_pMeter;
  HWND m_hPrevNotify = nullptr;
  bool m_bNotifySwitched = false;
  HINSTANCE m_hResources;
  HINSTANCE m_hBitmaps;
  std::wstring m_szCaption;
  std::wstring m_szMain;
  std::wstring m_szCartridge[2];
  std::vector<std::wstring> m_szLines;
  std::wstring m_szHelpFile;
  std::wstring m_szLink;
  CScopedIcon m_icon;
  POINT m_iconPos{};
  SIZE m_iconSize{32, 32};
  CScopedGdiObject m_background;
  COLORREF m_backgroundColour = 0;
  std::vector<NoticeStyle> m_styles;
  bool m_bStyled = false;
};

class CCsicFY06WrDlg2 : public CCsicFY06WrDlg {
 public:
  CCsicFY06WrDlg2(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter);
};
class CCsicFY06WrDlg3 : public CCsicFY06WrDlg {
 public:
  CCsicFY06WrDlg3(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter);
};
class CCsicFY06WrDlg4 : public CCsicFY06WrDlg {
 public:
  CCsicFY06WrDlg4(HWND owner, int helpFlag, const int32_t flags[2], CProgressMeter* meter);
};
