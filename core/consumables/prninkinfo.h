// CPrnInkInfo: the cartridge names and type codes of one printer. Names are
// string resources of the driver's resource library; type codes are the
// InkInfo section of the driver's data file (an INI file the spooler names),
// one "/"-separated list per ink key.
//
//   CPrnInkInfo info(L"Sample Inkjet Local", resourceModule);
//   std::wstring name, types;
//   if (GetSlotCartridgeNameAndTypes(info, 1, kBlackCartridgeSlot, name, types)) ...
//
// Nothing here shows anything: every failure is a false or null answer and
// the caller shows its text without cartridge names.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/consumables/inktables.h"

// Longest cartridge name (127 characters with its zero, one less read) and
// longest type code text (the caller's 128-character buffer; the INI read
// takes at most 126 characters).
constexpr size_t kCartridgeNameChars = 127;
constexpr size_t kInkInfoChars = 128;
// Name plus type codes: 259 characters with the zero.
constexpr size_t kCartridgeTypeNumChars = 259;

class CPrnInkInfo {
 public:
  // printerName may be null (the name then stays empty). resourceModule null:
  // the library's current resource module (the driver's resource library once
  // loaded, else monicore itself).
  CPrnInkInfo(const wchar_t* printerName, HMODULE resourceModule);
  virtual ~CPrnInkInfo();
  CPrnInkInfo(const CPrnInkInfo&) = delete;
  CPrnInkInfo& operator=(const CPrnInkInfo&) = delete;

  const std::wstring& PrinterName() const { return m_printerName; }
  HMODULE ResourceModule() const;

  // Cartridge name string `nameStringId` into out (at most 126 characters and
  // the zero, never more than capacity). True when a character was loaded.
  bool GetCardridgeTypeName(int nameStringId, wchar_t* out, size_t capacity) const;

  // Raw type code list of an ink key for the printer's driver data file.
  // False for a missing printer name or buffer, a printer or driver that
  // cannot be read, a key index outside 0..15, an empty value, or a value
  // that does not fit capacity (at most kInkInfoChars is used).
  static bool GetVifInkInfo(const wchar_t* printerName, int inkKeyIndex, wchar_t* out, size_t capacity);

  // The cartridge name directly followed by the raw type code list. The text
  // belongs to the object and stays valid until the next successful call or
  // destruction; null on failure, which keeps the previous text.
  const wchar_t* GetCardridgeTypeNum(const wchar_t* printerName, int nameStringId, int inkKeyIndex);
  // The last text GetCardridgeTypeNum answered; null before the first success.
  const wchar_t* LastTypeNum() const { return m_result.get(); }

  // The type codes one per line ("/" becomes "\r\n"). False when reading
  // fails or the text with its line breaks no longer fits (at most
  // kInkInfoChars is used; the buffer is left unspecified then).
  static bool GetVifInkInfoVertical(const wchar_t* printerName, int inkKeyIndex, wchar_t* out, size_t capacity);

 private:
  HMODULE m_resourceModule;
  std::unique_ptr<wchar_t[]> m_result;  // kCartridgeTypeNumChars
  std::wstring m_printerName;
};

// --- Cartridge lookups by slot -------------------------------------------
// Name and type codes of the notice row for the slot (the kind is not
// compared); text empty when they cannot be read. False when no row fits.
bool GetNoticeCartridgeName(CPrnInkInfo& info, int32_t slot, std::wstring& text);
// Type codes, one per line, of the ink view row for kind and slot; text
// empty when they cannot be read. False when no row fits.
bool GetSlotCartridgeTypes(CPrnInkInfo& info, uint16_t kind, int32_t slot, std::wstring& types);
// As GetSlotCartridgeTypes, and the row's cartridge name (empty when the
// string is missing).
bool GetSlotCartridgeNameAndTypes(CPrnInkInfo& info, uint16_t kind, int32_t slot, std::wstring& name,
                                  std::wstring& types);
