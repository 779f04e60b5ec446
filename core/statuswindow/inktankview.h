// CInkTankView: the ink band of the status window. Two ink meters (black
// and colour cartridge) with the cartridge names below them; the detail
// type adds the cartridge information button.
//
// Levels and conditions reach the meters as the ink meter's own commands
// (VIM_TANK_*): code 14 with the levels, then per set warning or error bit
// the command of InkTankConditionTable, in the table's order.
#pragma once
#include <cstdint>
#include <vector>

#include "core/controls/metercontrols.h"
#include "core/statuswindow/statusband.h"

// One row of the condition table: a bit of the record's warning word (the
// second ink condition word) or error word (the first), the meter that
// hears of it and the command it receives. Rows with data pass the band's
// level block with flag A = the row's flag and flag B = 1 for an error row.
struct CInkTankCondition {
  bool error;
  uint64_t bit;
  int meterId;
  int code;
  bool withData;
  int32_t flagA;
};
extern const CInkTankCondition InkTankConditionTable[14];

// One cartridge of the band: the slot of the status record, the cartridge
// kind the printer reports for it, the meter and its labels, and how the
// meter draws it.
struct CInkTankCartridge {
  int slot;
  uint16_t cartridgeKind;
  int meterId;
  int nameId;
  int32_t inkKind;        // colour of the tank (InkKind)
  int32_t meterSlot;      // the meter's selected slot, 1-based, in the level block
};
extern const CInkTankCartridge InkTankLayoutTable[2];

// Remaining amount of a status record as the band shows it: 251 empty and
// 253 to 255 full, both not valid; anything else clamped to 0..100 and valid.
int InkTankLevel(uint8_t remaining, bool* valid);

class CInkTankView : public CStatusBand {
 public:
  CInkTankView() : CStatusBand(3) {}
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) override;
  void SetMode(int mode) override;
  void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) override;

  // The last status did not fit the band's layout (no record, or another
  // number of cartridges): the meters show nothing.
  bool IsStale() const { return m_stale; }

 private:
  void LoadLayout(const uint16_t* kinds);
  void ClearMeters();

  std::wstring m_printerName;
  std::vector<CInkTankCartridge> m_layout;
  InkMeterLongBlock m_levels{};
  bool m_stale = false;
};
