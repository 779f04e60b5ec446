/*
 * Fills the ink band's two meters from the status record. Initialize loads the cartridge layout,
 * gives each meter the address of the shared level block m_levels and hides the detail controls.
 * SetViewStatus reloads the layout when the printer reports other cartridge kinds, writes each
 * slot's level into m_levels and sends it to the meters. It then sends the command of each set
 * condition bit from InkTankConditionTable. A missing record or another cartridge count clears the
 * meters once and marks the band stale, and SetMode switches the headings and cartridge
 * information controls for mode 2.
 */
#include "core/statuswindow/inktankview.h"

#include <algorithm>
#include <string>

#include "core/consumables/prninkinfo.h"
#include "core/status/printerstatus.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"

// Rows are walked in order, so a meter with several set bits receives several commands, the later
// rows last. Warning rows test warningBits and error rows test inkStateBits. The same bit can
// appear in both words: 0x2 is a low-tank warning and also a flagged error on the black meter.
const CInkTankCondition InkTankConditionTable[14] = {
    // error, bit, meter, code, with data, flag A
    {false, 0x2, IDC_INK_METER_BLACK, VIM_TANK_LOW, true, 0},
    {false, 0x20, IDC_INK_METER_COLOR, VIM_TANK_LOW, true, 0},
    {false, 0x1, IDC_INK_METER_BLACK, VIM_TANK_LOW, true, 0},
    {false, 0x10, IDC_INK_METER_COLOR, VIM_TANK_LOW, true, 0},
    {true, 0x2, IDC_INK_METER_BLACK, VIM_TANK_FLAGGED, true, 1},
    {true, 0x200, IDC_INK_METER_COLOR, VIM_TANK_FLAGGED, true, 1},
    {true, 0x4, IDC_INK_METER_BLACK, VIM_TANK_FLAGGED, true, 1},
    {true, 0x400, IDC_INK_METER_COLOR, VIM_TANK_FLAGGED, true, 1},
    {true, 0x1, IDC_INK_METER_BLACK, VIM_TANK_OUT, false, 0},
    {true, 0x100, IDC_INK_METER_COLOR, VIM_TANK_OUT, false, 0},
    {true, 0x8, IDC_INK_METER_BLACK, VIM_TANK_FLAGGED, true, 0},
    {true, 0x800, IDC_INK_METER_COLOR, VIM_TANK_FLAGGED, true, 0},
    {true, 0x10, IDC_INK_METER_BLACK, VIM_TANK_FLAGGED, true, 0},
    {true, 0x1000, IDC_INK_METER_COLOR, VIM_TANK_FLAGGED, true, 0},
};

// Record slot 0 drives the black meter at level slot 1, and record slot 3 drives the colour meter
// at level slot 2. The cartridge kind is overwritten by the kinds LoadLayout is given.
const CInkTankCartridge InkTankLayoutTable[2] = {
    {0, 1, IDC_INK_METER_BLACK, IDC_INK_NAME_BLACK, INK_BLACK, 1},
    {1, 3, IDC_INK_METER_COLOR, IDC_INK_NAME_COLOR, INK_CYAN, 2},
};

namespace {
constexpr int32_t kNoClickCommand = -1;
constexpr uint8_t kRemainNotGenuine = 251;
constexpr uint8_t kRemainFirstSpecial = 253;
constexpr int kStatusPortInUse = 16;  // no cartridge information while another program holds the port
}  // namespace

// Examples: 251 gives 0, not valid. 253, 254 and 255 give 100, not valid. 80 gives 80, valid. 252
// and 120 clamp to 100 and stay valid.
int InkTankLevel(uint8_t remaining, bool* valid) {
  *valid = false;
  if (remaining == kRemainNotGenuine) return 0;
  if (remaining >= kRemainFirstSpecial) return 100;
  *valid = true;
  return std::clamp<int>(remaining, 0, 100);
}

bool CInkTankView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  m_printerName = init.printerName;
  // The level block is reset and tied to the resource module before each meter is given its
  // address.
  m_levels = InkMeterLongBlock{};
  m_levels.module = resources;
  const uint16_t kinds[2] = {InkTankLayoutTable[0].cartridgeKind, InkTankLayoutTable[1].cartridgeKind};
  LoadLayout(kinds);
  for (const CInkTankCartridge& c : m_layout)
    SendMessageW(GetDlgItem(dialog, c.meterId), WM_USER, VIM_TANK_VALUE, reinterpret_cast<LPARAM>(&m_levels));
  ShowControl(IDC_INK_HEADING_DETAIL, false);
  ShowControl(IDC_CSICINFO_TEXT, false);
  ShowControl(IDC_CSICINFO_BTN, false);
  return true;
}

void CInkTankView::LoadLayout(const uint16_t* kinds) {
  CTraceScope trace(L"CInkTankView::LoadLayout");
  // Each load starts again from the static table and then applies the given kinds, so kinds must
  // hold one entry per table row (two).
  m_layout.assign(std::begin(InkTankLayoutTable), std::end(InkTankLayoutTable));
  CPrnInkInfo info(m_printerName.empty() ? nullptr : m_printerName.c_str(), Resources());
  for (size_t i = 0; i < m_layout.size(); ++i) {
    CInkTankCartridge& c = m_layout[i];
    c.cartridgeKind = kinds[i];
    InkMeterLongBlock setup{};
    setup.kind = c.inkKind;
    setup.module = Resources();
    setup.selected = c.meterSlot;
    setup.tankHeightPercent = 100;
    setup.flagA = 0;
    setup.flagB = kNoClickCommand;
    SendMessageW(GetDlgItem(Dialog(), c.meterId), WM_USER, VIM_TANK_INIT, reinterpret_cast<LPARAM>(&setup));

    std::wstring name, types;
    // A missing cartridge row is only traced, and the name label is then set to the empty name.
    if (!GetSlotCartridgeNameAndTypes(info, c.cartridgeKind, c.slot, name, types)) trace.Write(L"no cartridge row\n");
    SetDlgItemTextW(Dialog(), c.nameId, name.c_str());
  }
}

void CInkTankView::SetMode(int mode) {
  CStatusBand::SetMode(mode);
  // Mode 2 swaps the normal heading for the detail heading and shows the cartridge information
  // text and button. Any other mode hides them.
  const bool detail = mode == 2;
  ShowControl(IDC_INK_HEADING, !detail);
  ShowControl(IDC_INK_HEADING_DETAIL, detail);
  ShowControl(IDC_CSICINFO_TEXT, detail);
  ShowControl(IDC_CSICINFO_BTN, detail);
}

void CInkTankView::ClearMeters() {
  for (const CInkTankCartridge& c : m_layout)
    SendMessageW(GetDlgItem(Dialog(), c.meterId), WM_USER, VIM_BACKGROUND, 0);
}

void CInkTankView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo&) {
  const StatusBuff* record = status && status->IsRecordPresent() ? &status->GetStatusBuff() : nullptr;
  // A record with another cartridge count than the layout is treated like no record; this also
  // keeps the two-entry kinds and valid arrays within bounds. The meters are cleared only on the
  // change into stale, not on every update.
  if (!record || record->inkCount != m_layout.size()) {
    if (!m_stale) ClearMeters();
    m_stale = true;
    return;
  }
  m_stale = false;

  uint16_t kinds[2];
  bool changed = false;
  for (size_t i = 0; i < m_layout.size(); ++i) {
    // If any reported kind differs from the shown kind, the layout and names are reloaded before
    // the levels are written.
    kinds[i] = record->inkIds[m_layout[i].slot];
    changed = changed || kinds[i] != m_layout[i].cartridgeKind;
  }
  if (changed) LoadLayout(kinds);

  const bool detail = Mode() == 2;
  EnableControl(detail ? IDC_INK_HEADING_DETAIL : IDC_INK_HEADING, true);

  // valid is indexed by layout position, while the levels go to the meter's 1-based slot in the
  // shared block.
  bool valid[2] = {};
  for (size_t i = 0; i < m_layout.size(); ++i) {
    const CInkTankCartridge& c = m_layout[i];
    m_levels.slots[c.meterSlot - 1] = InkTankLevel(record->inkRemaining[c.slot], &valid[i]);
  }
  if (detail) {
    ShowControl(IDC_CSICINFO_TEXT, true);
    // The cartridge information button is disabled while the status number is kStatusPortInUse.
    EnableControl(IDC_CSICINFO_BTN, status->GetStatusNo() != kStatusPortInUse);
  }
  // A disabled band keeps the new levels in m_levels but sends nothing to the meters.
  if (!IsEnabled()) return;

  for (const CInkTankCartridge& c : m_layout) EnableControl(c.meterId, true);
  // The flags are cleared before the value commands go out, so the levels are sent with zero
  // flags. Only meters with a valid level get VIM_TANK_VALUE.
  m_levels.flagA = m_levels.flagB = 0;
  for (size_t i = 0; i < m_layout.size(); ++i)
    if (valid[i])
      SendMessageW(GetDlgItem(Dialog(), m_layout[i].meterId), WM_USER, VIM_TANK_VALUE,
                   reinterpret_cast<LPARAM>(&m_levels));
  for (const CInkTankCondition& row : InkTankConditionTable) {
    const uint64_t word = row.error ? record->inkStateBits : record->warningBits;
    if (!(word & row.bit)) continue;
    InkMeterLongBlock* block = nullptr;
    // Rows without data send a null block. Rows with data reuse m_levels, so the flags they set
    // carry over to later rows until the next update clears them.
    if (row.withData) {
      m_levels.flagA = row.flagA;
      m_levels.flagB = row.error ? 1 : 0;
      block = &m_levels;
    }
    SendMessageW(GetDlgItem(Dialog(), row.meterId), WM_USER, row.code, reinterpret_cast<LPARAM>(block));
  }
}
