// The ink monitor pop-up: on each progress tick of the status window the
// current ink levels are compared with what the registry remembers per ink
// position (icjpkey.h); an ink that has run out or runs low starts the
// driver's ink monitor program (INKMONITOR_NAME), at most once per level
// and cartridge. The program shows the pop-up (through PrPackagePopUp) and
// holds a mutex named after the printer and the ink while it is on screen.
//
//   CInkMonitorTarget target{printer, driver, port, modelId, monitorKey, inkColorCount};
//   PopupInkMonitor(target, status.IsRecordPresent() ? &status.GetStatusBuff() : nullptr);
//
// Runs on the status window's thread: registry work and one process start
// per pop-up, nothing that waits on the printer or the program.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/status/statusbuff.h"

// The printer an ink tick is about.
struct CInkMonitorTarget {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  std::wstring modelId;
  std::wstring monitorKey;  // the printer's monitoring key below HKEY_CURRENT_USER
  DWORD inkColorCount = 4;  // INKCOLORNUM of the model
};

// Kinds of pop-up.
inline constexpr wchar_t kInkPopupLow[] = L"L";
inline constexpr wchar_t kInkPopupEnd[] = L"E";

// Letters stored as the colour of an ink position ("BK", "C", "M", "Y");
// null for an ink identifier the table does not know.
const wchar_t* InkColourLetters(uint16_t inkId);

// Name of the mutex the ink monitor program holds while the pop-up of an
// ink is on screen: the printer name with every "\" replaced by "/",
// followed by the two digits of the ink.
std::wstring InkInstanceName(const std::wstring& printerName, const std::wstring& inkNumber);

// One tick of the policy with a copy of the current status record (null
// when the status window has none).
void PopupInkMonitor(const CInkMonitorTarget& target, const StatusBuff* record);

class CInkMonitor {
 public:
  // Whether the pop-up of `kind` ("L", "E", or empty for either) may be
  // shown for ink `inkIndex`: its key exists, the ink monitor has not
  // switched it off (IsPopup), and no pop-up of that level or above was
  // shown since the cartridge changed.
  static bool IsInkPopupAllowed(const CInkMonitorTarget& target, const wchar_t* kind, int inkIndex);
  // Starts the ink monitor program for ink `inkIndex` unless its pop-up is
  // on screen or not allowed; records the level shown. True when started.
  static bool InkMonitorExec(const CInkMonitorTarget& target, const wchar_t* kind, int inkIndex);
};
