// CsicStatusCheck: reads one status reply of the printer on a short-lived
// status thread and judges the cartridges from its logo flags.
//
//   CsicStatusCheck check(ownerWindow, showWindow);
//   if (check.CheckPrnStatus(printerName, 0) == 0) {
//     check.RcFlags(); check.LogoFlags();        // -1 when not reported
//     check.LogoErrors()[0];                     // judged when IsStatusRead()
//   }
//
// Runs on the caller's thread (see CCsicCheckWindow); the status channel
// is closed again when the call returns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/comm/qvstatchannel.h"
#include "core/consumables/csiccheckwindow.h"
#include "core/status/printerstatus.h"

class CsicStatusCheck : public CCsicCheckWindow {
 public:
  // Modes of CheckPrnStatus.
  static constexpr int kModeUseRcFlags = 1;

  CsicStatusCheck(HWND owner, bool showWindow);
  ~CsicStatusCheck() override;

  // 0 read (the flags may still be unreported), or -51 empty name, -59 no
  // channel object, -62 library not usable, -61 no status channel, -63 no
  // reply, a reply that does not decode or does not report two cartridges,
  // -99 the window's loop failed.
  int CheckPrnStatus(const wchar_t* printerName, int mode);

  // The decoded record of the reply; null when none was decoded.
  const StatusBuff* GetStatusBuff() const;
  int32_t RcFlags() const;    // -1 when missing
  int32_t LogoFlags() const;  // -1 when missing
  // The logo flags were reported and judged into LogoErrors.
  bool IsStatusRead() const { return m_bStatusRead; }
  int32_t RcMask() const { return m_nRcMask; }
  const int32_t* LogoErrors() const { return m_logoErrors; }

 protected:
  void Begin() override;
  void OnCheckEvent(UINT message, WPARAM wParam, LPARAM lParam) override;
  void StopWorkers(bool wait) override;

 private:
  void OnStatus(int result);
  void Finish(int error);

  std::wstring m_szPrinterName;
  int m_nError = 0;
  std::unique_ptr<CQvStatChannel> m_pStatChannel;
  std::unique_ptr<CPrinterStatus> m_pStatus;
  bool m_bStatusRead = false;
  int m_nMode = 0;
  int32_t m_nRcMask = 0;
  int32_t m_logoErrors[2] = {};
};
