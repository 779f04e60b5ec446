/*
 * Builds the text of a printer status message and names the cartridges it concerns.
 * InkMessageFactsOf copies the message id, the two condition words and the two slot kinds out of a
 * status row and its record. ComposeInkMessage loads the message string through a CPrnInkInfo. For
 * the ids that IsInkMessage accepts, it picks the affected slots with AffectedCartridgeSlots and
 * looks each slot up in InkMessageCartridgeTable by slot and kind. It then puts the resulting
 * cartridge lines into the template with FormatInkTemplate. Any other message is returned as
 * loaded, with no substitution.
 */
#include "core/consumables/inkmessage.h"

#include "core/consumables/prninkinfo.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

namespace {

// A slot's bit is 1 << slot, so these two values must stay in step with kBlackCartridgeSlot (0)
// and kColourCartridgeSlot (1), because ComposeInkMessage tests the bits that way.
constexpr unsigned kBlackSlotBit = 0x1;
constexpr unsigned kColourSlotBit = 0x2;

unsigned SlotsOf(bool black, bool colour) {
  return (black ? kBlackSlotBit : 0u) | (colour ? kColourSlotBit : 0u);
}

// An empty result counts as a failed load, so a string resource that exists but is empty also
// gives false.
bool LoadWholeString(HMODULE module, int32_t id, std::wstring& text) {
  text = LoadResourceString(module, static_cast<UINT>(id));
  return !text.empty();
}

}  // namespace

CInkMessageFacts InkMessageFactsOf(const StatusInfoRow& row, const StatusBuff& record) {
  CInkMessageFacts facts;
  facts.messageId = row.shortMessageId;
  facts.inkStateBits = record.inkStateBits;
  facts.warningBits = record.warningBits;
  facts.slotKind[0] = record.inkIds[0];
  facts.slotKind[1] = record.inkIds[1];
  return facts;
}

bool IsInkMessage(int32_t messageId) {
  switch (messageId) {
    case 3024: case 3026: case 3029: case 3032: case 3047: case 3051: case 3052: case 3123:
      return true;
    default:
      return false;
  }
}

unsigned AffectedCartridgeSlots(const CInkMessageFacts& facts) {
  const uint64_t ink = facts.inkStateBits;
  const uint64_t warn = facts.warningBits;
  switch (facts.messageId) {
    case 3024: case 3029: case 3032: case 3047:
      // Both cartridges to check: name both, whatever else is set.
      if ((ink & 0x808) == 0x808) return kBlackSlotBit | kColourSlotBit;
      // When bits 3 and 11 are not both set, bits 0 to 2 choose black and bits 8 to 10 choose
      // colour. For example, ink 0x0102 has bit 1 and bit 8 set, so it gives both slots, 3.
      return SlotsOf((ink & 0x7) != 0, (ink & 0x700) != 0);
    case 3026:
      return SlotsOf((ink & 0x1E) != 0, (ink & 0x1E00) != 0);
    case 3051:
      return SlotsOf((warn & 0x01) != 0, (warn & 0x10) != 0);
    case 3052:
      return SlotsOf((warn & 0x02) != 0, (warn & 0x20) != 0);
    case 3123:
      return SlotsOf((ink & 0x10) != 0, (ink & 0x1000) != 0);
    default:
      return 0;
  }
}

// Only the first %s or %ls takes the argument. For example, "%s: 50%% %s" becomes the argument
// followed by ": 50% %s", because the second %s is copied as text.
std::wstring FormatInkTemplate(const std::wstring& templ, const std::wstring& argument) {
  std::wstring out;
  out.reserve(templ.size() + argument.size());
  bool used = false;
  for (size_t i = 0; i < templ.size(); ++i) {
    wchar_t c = templ[i];
    // A lone % as the last character has no conversion after it and is copied unchanged.
    if (c != L'%' || i + 1 >= templ.size()) {
      out += c;
      continue;
    }
    wchar_t next = templ[i + 1];
    if (next == L'%') {
      out += L'%';
      ++i;
    } else if (!used && next == L's') {
      out += argument;
      used = true;
      ++i;
    } else if (!used && next == L'l' && i + 2 < templ.size() && templ[i + 2] == L's') {
      out += argument;
      used = true;
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The returned count is in wide characters of out, not bytes.
int ComposeInkMessage(const CInkMessageFacts& facts, const wchar_t* printerName, HMODULE resourceModule,
                      std::wstring& out) {
  CTraceScope trace(L"ComposeInkMessage");
  out.clear();
  CPrnInkInfo info(printerName, resourceModule);
  // Strings load from the module that info resolved, not from resourceModule directly, so a null
  // argument goes through CPrnInkInfo's choice.
  HMODULE module = info.ResourceModule();
  trace.Write(L"Message = %d\n", facts.messageId);
  if (!IsInkMessage(facts.messageId)) {
    // If a non-ink message fails to load, out stays empty and the result is 0, the same as a
    // failed template on the ink path.
    LoadWholeString(module, facts.messageId, out);
    return static_cast<int>(out.size());
  }
  std::wstring templ;
  if (!LoadWholeString(module, facts.messageId, templ)) return 0;

  unsigned affected = AffectedCartridgeSlots(facts);
  std::wstring lines;
  // Black is handled before colour, so its line comes first, and each line ends with CRLF. A slot
  // whose kind has no table row, or whose line is empty, adds nothing. With no lines at all, the
  // %s becomes empty text.
  for (int32_t slot = kBlackCartridgeSlot; slot <= kColourCartridgeSlot; ++slot) {
    if ((affected & (1u << slot)) == 0) continue;
    const CartridgeSlotEntry* row = FindCartridgeRow(InkMessageCartridgeTable, slot, true, facts.slotKind[slot]);
    if (row == nullptr) continue;
    const wchar_t* line = info.GetCardridgeTypeNum(info.PrinterName().c_str(), row->nameStringId, row->inkKeyIndex);
    if (line != nullptr && *line != L'\0') {
      lines += line;
      lines += L"\r\n";
    }
  }
  out = FormatInkTemplate(templ, lines);
  trace.Write(L"Sub Message = %s\n", lines.c_str());
  return static_cast<int>(out.size());
}

// Takes the printer name from the printer information record and passes a null module.
int ComposeInkMessage(const CInkMessageFacts& facts, std::wstring& out) {
  return ComposeInkMessage(facts, BaseInfo().m_szPrinterName, nullptr, out);
}
