// CInkOrderDialog: the ink order dialog on template 140 of the resource
// library the ordering program hands in. It lists the printer's two
// cartridges with names, type codes and gauges, shows the main message of
// the order type and offers buy now (the shop link), remind me later (the
// due threshold moves to the next border line) and cancel (no pop-up until
// the next print job); the check box switches the pop-ups of the printer.
//
//   CInkOrderDialog dialog(resources, bitmaps);
//   if (!dialog.Build(request)) return 2;
//   INT_PTR result = dialog.DoModal();    // 2 for remind me later, cancel and close
//
// When the request carries no levels (the menu's), the dialog opens at once
// and reads them from the printer on a worker thread; the gauges and the
// message follow when the reply arrives. Runs on the caller's thread; the
// printer information record must be filled for the request's printer.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>

#include "core/controls/barcontrol.h"
#include "core/controls/picturecontrol.h"
#include "core/controls/sectorgraph.h"
#include "core/inkorder/inkorderinfo.h"
#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

// Posted by the level reader: lParam is a heap StatusRead the dialog takes.
inline constexpr UINT WM_INKORDER_LEVELS = WM_APP + 40;
// What the dialog ends with for remind me later, cancel and closing.
inline constexpr int kInkOrderDialogEnd = 2;

class CInkOrderDialog : public CDialogBase {
 public:
  CInkOrderDialog(HINSTANCE resources, HMODULE bitmaps);
  ~CInkOrderDialog() override;

  // ReBuildOrderInfo for the request; false when it cannot be built.
  bool Build(const InkOrderExpInfo& request);
  const CInkOrderInfo& Info() const { return m_info; }

  // The printer's reply as the level reader hands it over.
  struct StatusRead {
    std::optional<StatusBuff> record;
  };

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUpHeader();
  void SetUpBuyNowButton();
  void ReadShutOffMode();
  void StartLevelRead();
  void OnLevelsRead(std::unique_ptr<StatusRead> read);
  void ShowLevelsAndMessage();
  void FillGauges();
  void ShowLevels();
  void ShowMainMessage();
  void SetUpCheckBoxAndButtons();

  void OnBuyNow();
  void OnRemindLater();
  void OnCancel();
  void StoreCheckBox();
  BOOL OnDrawItem(const DRAWITEMSTRUCT& item);
  HBRUSH OnCtlColorStatic(HDC dc, HWND control);

  HWND Item(int id) const { return GetDlgItem(Hwnd(), id); }
  void SetItemText(int id, const std::wstring& text);
  void SendMeter(int id, int command, const void* block);

  HINSTANCE m_resources;
  HMODULE m_bitmaps;
  CInkOrderInfo m_info;
  std::unique_ptr<CPictureControl> m_picture;
  std::unique_ptr<CSectorGraph> m_graph;
  std::unique_ptr<CBarControl> m_bar;
  CScopedGdiObject m_titleFont;
  CScopedGdiObject m_buyNowFont;
  CScopedGdiObject m_buyNowBrush;
  std::wstring m_buyNowText;
  CWorkerThread m_reader{L"CInkOrderDialog levels"};
};
