#include "core/consumables/inktables.h"

namespace {

const wchar_t* const kInkInfoKeys[kInkInfoKeyCount] = {
    L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY",
    L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR",
};

constexpr int32_t kKeyBlack = 0;   // "BK"
constexpr int32_t kKeyColour = 1;  // "CL"

}  // namespace

const wchar_t* InkInfoKeyName(int index) {
  if (index < 0 || index >= kInkInfoKeyCount) return nullptr;
  return kInkInfoKeys[index];
}

// The colour cartridge rows read the colour cartridge's own codes (CL): with
// the black key they would show the black cartridge's order codes beside the
// colour cartridge's name.
const CartridgeSlotEntry InkMessageCartridgeTable[3] = {
    {4150, kKeyBlack, 1, kBlackCartridgeSlot},
    {4151, kKeyColour, 3, kColourCartridgeSlot},
    {0, 0, 0, -1},
};
const CartridgeSlotEntry NoticeCartridgeTable[3] = {
    {30665, kKeyBlack, 1, kBlackCartridgeSlot},
    {30666, kKeyColour, 3, kColourCartridgeSlot},
    {0, 0, 0, -1},
};
const CartridgeSlotEntry InkViewCartridgeTable[3] = {
    {31400, kKeyBlack, 1, kBlackCartridgeSlot},
    {31401, kKeyColour, 3, kColourCartridgeSlot},
    {0, 0, 0, -1},
};

const CartridgeSlotEntry* FindCartridgeRow(const CartridgeSlotEntry* table, int32_t slot, bool matchKind,
                                           uint16_t kind) {
  for (const CartridgeSlotEntry* row = table; row->slot != -1; ++row) {
    if (row->slot == slot && (!matchKind || row->kind == kind)) return row;
  }
  return nullptr;
}
