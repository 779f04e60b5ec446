// CInkOrder: the ink order pop-up of the status window. On every status
// update the window asks it whether the lowest cartridge level has crossed
// the next border line; when it has, the driver's ink ordering program
// ("DepExe") is started with a parameter file, and that program shows the
// ink order dialog through PrPurvexPopUp.
//
//   CInkOrder order(BaseInfo().m_szMonitorKey);      // window start:
//   order.SetDisableState();                          //   due levels, pop-ups allowed again
//   CInkOrder(BaseInfo().m_szMonitorKey).PopupInkOrder(status->GetStatusBuff());  // each status
//   CInkOrder(BaseInfo().m_szMonitorKey).ClearDisable();                          // a new job
//
// The printer is the one of the printer information record. The state lives
// in the printer's monitoring key (HKCU):
//   IoEnablePopup        the user's switch (absent: the driver's EnablePopup)
//   InkOrderLevel_1..4   the due threshold: the smallest of the four
//   InkOrderLast_1, _2   levels of cartridges 1 and 2 at the previous status
//   InkOrderDisable      1: no pop-up until the next job or window start
// Every write needs ink ordering supported (the driver names an ink tank
// type). Built on the stack on the status window's thread; nothing here
// waits on the printer.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/inkorder/inkorderpolicy.h"
#include "core/status/statusbuff.h"

class CInkOrder {
 public:
  // The driver's configuration is read when first needed: a status update
  // with pop-ups off reads nothing but the switches.
  explicit CInkOrder(const std::wstring& monitorKeyPath);

  bool IsSupported() const { return !Config().inkTankType.empty(); }
  const std::wstring& InkTankType() const { return Config().inkTankType; }
  const std::wstring& ProgramPath() const { return Config().programPath; }
  const BorderLines& Borders() const { return Config().borders; }

  // Status window start: each missing InkOrderLevel_n gets the first border
  // line; then InkOrderDisable is cleared.
  void SetDisableState();
  // A new print job: InkOrderDisable cleared.
  void ClearDisable();

  // Runs the policy for one status. True when the ordering program was
  // started.
  bool PopupInkOrder(const StatusBuff& status);

  // Starts the ordering program for the level crossed. 1 started (or no
  // program configured: nothing to start); 0 not supported, a name that
  // cannot be passed, or the start failed.
  int CallInkOrder(const StatusBuff& status, int level);

  // 1 when the ordering program runs for the printer of that monitoring
  // key (its named mutex exists); else 0.
  int CheckPopupState(const std::wstring& monitorKeyPath) const;

 private:
  struct DriverConfig {
    std::wstring inkTankType;  // "InkTankType" of the driver settings' InkOrder sub-key
    std::wstring programPath;  // "DepExe"
    BorderLines borders = kDefaultBorderLines;
  };
  const DriverConfig& Config() const;
  // The user's switch, else the driver's; only 1 counts as on.
  bool PopupsEnabled() const;
  InkOrderInputs ReadState(const StatusBuff& status) const;
  void WriteDueLevels(DWORD level, bool onlyMissing);
  void WriteLastLevels(const StatusBuff& status);
  bool IsDisabled() const;

  std::wstring m_keyPath;
  mutable std::optional<DriverConfig> m_config;
};

// The printer's pop-up switch: "IoEnablePopup" of its monitoring key when
// present, else the driver's "EnablePopup" (0 when absent). Only 1 is on.
DWORD EffectivePopupSwitch(const std::wstring& monitorKeyPath, const std::wstring& driverName);

// The name of the mutex the ordering program holds while it shows the ink
// order dialog: "/P " + the monitoring key's last component + "/M " + the
// program's file name. Empty when either part is missing or longer than 260
// characters.
std::wstring InkOrderInstanceName(const std::wstring& monitorKeyPath, const std::wstring& programPath);
