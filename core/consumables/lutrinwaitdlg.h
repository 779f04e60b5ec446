// CLutrinWaitDlg: the wait window of the genuine-cartridge exports. It reads
// the printer's status, judges the two cartridges from the logo flags (or,
// when the status has none, from the cartridges' chips) and, when one
// fails and the window is shown, shows the cartridge notice and keeps the
// user's answer.
//
//   CLutrinWaitDlg check(printerName, true);
//   if (check.DoModal() == 0) { check.LogoError(); check.UserAnswer(); check.Entry(0); }
//
// Runs on the caller's thread: with the window in its own loop, else
// without one (then no notice is shown).
#pragma once
#include <cstdint>
#include <string>

#include "core/consumables/csiccheckwindow.h"
#include "core/include/monicore.h"

static_assert(sizeof(GenuineCheckEntry) == 8, "an entry of the check's detail is 8 bytes");

class CLutrinWaitDlg : public CCsicCheckWindow {
 public:
  // Answers kept in UserAnswer.
  static constexpr int kAnswerGoOn = 1;
  static constexpr int kAnswerCancel = 2;

  CLutrinWaitDlg(const wchar_t* printerName, bool showWindow);
  ~CLutrinWaitDlg() override;

  // 0 checked (results below), or -50 no printer name, -63 the status is
  // not usable, -64 no cartridge marked, -65 the chip query failed, -99
  // the window's loop failed.
  INT_PTR DoModal() override;

  int LogoError() const { return m_nLogoError; }
  int UserAnswer() const { return m_nUserAnswer; }
  const GenuineCheckEntry& Entry(int cartridge) const { return m_entries[cartridge == 0 ? 0 : 1]; }

 protected:
  void Begin() override;
  void OnCheckEvent(UINT, WPARAM, LPARAM) override {}
  void StopWorkers(bool) override {}

 private:
  // The check itself; the sub-checks run inside it, with windows of their
  // own when this one has one.
  void RunChecks();
  void DispError(const int32_t errors[2]);

  std::wstring m_szPrinterName;
  int m_nError = 0;
  int m_nLogoError = 0;
  int m_nUserAnswer = kAnswerGoOn;
  GenuineCheckEntry m_entries[2] = {};
};
