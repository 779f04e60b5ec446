// Cartridge texts by slot: the notice, ink view and ink order dialog ask
// for the cartridge of a slot and get its name and type codes.
#include "core/consumables/prninkinfo.h"
#include "foundation/diaglog.h"

bool GetNoticeCartridgeName(CPrnInkInfo& info, int32_t slot, std::wstring& text) {
  CTraceScope trace(L"GetNoticeCartridgeName");
  text.clear();
  // The notice table is searched without comparing the kind (false, 0).
  const CartridgeSlotEntry* row = FindCartridgeRow(NoticeCartridgeTable, slot, false, 0);
  if (row == nullptr) return false;
  const wchar_t* found = info.GetCardridgeTypeNum(info.PrinterName().c_str(), row->nameStringId, row->inkKeyIndex);
  // True once a row is found, even when the text could not be built and stays empty.
  if (found != nullptr) text = found;
  return true;
}

bool GetSlotCartridgeTypes(CPrnInkInfo& info, uint16_t kind, int32_t slot, std::wstring& types) {
  CTraceScope trace(L"GetSlotCartridgeTypes");
  types.clear();
  // Here the kind takes part in the match, unlike the notice lookup.
  const CartridgeSlotEntry* row = FindCartridgeRow(InkViewCartridgeTable, slot, true, kind);
  if (row == nullptr) return false;
  wchar_t text[kInkInfoChars];
  if (CPrnInkInfo::GetVifInkInfoVertical(info.PrinterName().c_str(), row->inkKeyIndex, text, kInkInfoChars))
    types = text;
  return true;
}

bool GetSlotCartridgeNameAndTypes(CPrnInkInfo& info, uint16_t kind, int32_t slot, std::wstring& name,
                                  std::wstring& types) {
  name.clear();
  if (!GetSlotCartridgeTypes(info, kind, slot, types)) return false;
  // This repeats the lookup GetSlotCartridgeTypes just made with the same arguments.
  const CartridgeSlotEntry* row = FindCartridgeRow(InkViewCartridgeTable, slot, true, kind);
  wchar_t text[kCartridgeNameChars];
  // The name is loaded whether or not the type codes could be read.
  if (info.GetCardridgeTypeName(row->nameStringId, text, kCartridgeNameChars)) name = text;
  return true;
}
