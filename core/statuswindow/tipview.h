// CTipView: the tip band of the status window. It shows one tip at a time
// from the list in the resource library (string 2203 the count, 2300 + i a
// tip, 2400 + i its help context), moving on every fifth tick of a 3-second
// timer of the tip text, and when a new job starts. A special tip (strings
// 2201 and 2202) joins the list while the printer warns of low ink.
//
// The tips button folds the band to the button alone (CDialogView::
// ToggleTips); the help button opens the help of the current tip (the
// status window commands read CurrentTip).
#pragma once
#include <string>
#include <vector>

#include "core/statuswindow/statusband.h"

struct CTip {
  std::wstring text;
  std::wstring help;  // the help context as the resource library writes it
};

class CTipView : public CStatusBand {
 public:
  static constexpr UINT_PTR kTipTimer = 1;  // a timer of the tip text control
  static constexpr UINT kTipTimerMs = 3000;
  static constexpr int kTicksPerTip = 5;
  static constexpr DWORD kShortRemainSeconds = 14;  // no change this close to the end of a job
  static constexpr int kMaxTips = 100;              // 2300 + i and 2400 + i must not meet

  CTipView() : CStatusBand(5) {}
  ~CTipView() override;
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void Stop() override;
  bool Show(bool show) override;
  void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) override;

  // Text, icon and help button shown (true) or folded away.
  void SetTipsShown(bool shown);
  bool TipsShown() const { return m_tipsShown; }

  const std::vector<CTip>& Tips() const { return m_tips; }
  size_t CurrentIndex() const { return m_index; }
  // Null when the list is empty.
  const CTip* CurrentTip() const { return m_index < m_tips.size() ? &m_tips[m_index] : nullptr; }
  bool SpecialTipListed() const { return m_specialListed; }

 private:
  static LRESULT CALLBACK TipTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  void OnTick();
  void ChangeNextTip();
  void ShowCurrentTip();
  void StartTimer();
  void StopTimer();
  void BuildList();

  HWND m_text = nullptr;
  std::vector<CTip> m_tips;
  CTip m_special;
  bool m_hasSpecial = false;
  bool m_specialListed = false;
  bool m_tipsShown = true;
  size_t m_index = 0;
  int m_ticks = 0;
  DWORD m_jobId = 0;
  bool m_remainShort = false;
};

// The number in the tip count string: decimal digits with optional blanks
// around them; 0 for anything else, at most CTipView::kMaxTips.
int ParseTipCount(const std::wstring& text);
