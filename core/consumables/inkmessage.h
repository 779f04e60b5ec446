// Ink status messages that name the affected cartridges: the status's short
// message is a template whose %s receives one line per affected cartridge
// (its name and type codes).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/status/printerstatus.h"
#include "core/status/statusbuff.h"
#include "core/status/statustables.h"

// What a printer status object tells the composition.
struct CInkMessageFacts {
  int32_t messageId = 0;      // short message string of the status row
  uint64_t inkStateBits = 0;  // first ink condition word
  uint64_t warningBits = 0;   // second ink condition word
  uint16_t slotKind[2] = {};  // cartridge kinds of slot 0 and slot 1 (ink identifiers 0 and 1)
};

// The facts of a status row and its decoded record, or of a printer status
// object:
//   std::wstring text;
//   ComposeInkMessage(InkMessageFactsOf(*status), text);
CInkMessageFacts InkMessageFactsOf(const StatusInfoRow& row, const StatusBuff& record);
inline CInkMessageFacts InkMessageFactsOf(const CPrinterStatus& status) {
  return InkMessageFactsOf(status.GetStatusInfo(), status.GetStatusBuff());
}

// Whether the message names cartridges (3024, 3026, 3029, 3032, 3047, 3051,
// 3052, 3123).
bool IsInkMessage(int32_t messageId);
// Which cartridge slots a message names: bit 0 the black slot, bit 1 the
// colour slot. 0 for any other message.
unsigned AffectedCartridgeSlots(const CInkMessageFacts& facts);

// The template with its first %s (or %ls) replaced by `argument` and every
// %% by %. Any other conversion is kept as text, so a template never reads
// more arguments than it is given.
std::wstring FormatInkTemplate(const std::wstring& templ, const std::wstring& argument);

// The message text into `out`; answers its length, 0 when the message string
// fails to load. Cartridge lines come from a CPrnInkInfo of printerName and
// resourceModule (null: the current resource module), which also supplies
// the message strings.
int ComposeInkMessage(const CInkMessageFacts& facts, const wchar_t* printerName, HMODULE resourceModule,
                      std::wstring& out);
// The same for the printer of the printer information record and the
// current resource module.
int ComposeInkMessage(const CInkMessageFacts& facts, std::wstring& out);
