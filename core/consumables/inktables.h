// The constant tables behind the cartridge texts: ink keys of the driver data
// file's InkInfo section, and the cartridge rows of the three places that
// name cartridges (ink messages, cartridge notices, ink view).
#pragma once
#include <cstdint>

constexpr int kInkInfoKeyCount = 16;
// Key of the InkInfo section for an ink key index; null for any index
// outside 0..15.
const wchar_t* InkInfoKeyName(int index);

struct CartridgeSlotEntry {
  int32_t nameStringId;  // cartridge name in the driver's resource library
  int32_t inkKeyIndex;   // index into the InkInfo keys
  uint16_t kind;         // cartridge kind the printer reports for the slot
  int32_t slot;          // 0 black cartridge, 1 colour cartridge; -1 ends the table
};

constexpr int32_t kBlackCartridgeSlot = 0;
constexpr int32_t kColourCartridgeSlot = 1;

extern const CartridgeSlotEntry InkMessageCartridgeTable[3];
extern const CartridgeSlotEntry NoticeCartridgeTable[3];
extern const CartridgeSlotEntry InkViewCartridgeTable[3];

// First row of a table with this slot, and this kind unless matchKind is
// false; null when none.
const CartridgeSlotEntry* FindCartridgeRow(const CartridgeSlotEntry* table, int32_t slot, bool matchKind,
                                           uint16_t kind);
