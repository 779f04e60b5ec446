// The ink order dialog's data (inkorderinfo.h).
#include "core/inkorder/inkorderinfo.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "core/consumables/prninkinfo.h"
#include "core/inkorder/inkorderconfig.h"
#include "core/inkorder/inkorderres.h"
#include "core/status/printerstatus.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

namespace {

// GetMainMessage indexes these by orderType minus kMenu, so their order follows the order types
// from kMenu on, and messages holds them in the same slots.
constexpr const wchar_t* kCustomMessageNames[] = {L"Custom_MsgMenu", L"Custom_Msg20", L"Custom_Msg10",
                                                  L"Custom_Msg05", L"Custom_Msg00"};
// The longest text a custom setting may hold.
constexpr size_t kMaxCustomChars = 1024;

std::wstring CustomText(const CMachineKey& key, const wchar_t* name) {
  std::wstring text = key.ReadString(name);
  // A longer value counts as absent, so callers fall back to their default text.
  return text.size() <= kMaxCustomChars ? text : std::wstring();
}

// Type codes as "/"-separated text, whichever form they came in.
std::wstring SlashSeparated(std::wstring types) {
  // The reverse of line breaking the codes: "A1\r\nB2" gives "A1/B2"; the search resumes at at + 1
  // because the replacement is one character.
  for (size_t at = types.find(L"\r\n"); at != std::wstring::npos; at = types.find(L"\r\n", at + 1))
    types.replace(at, 2, L"/");
  return types;
}

std::wstring TwoDigits(unsigned value) {
  wchar_t text[8] = {};
  // Zero-padded to two digits, so 1 gives "01".
  std::swprintf(text, 8, L"%02u", value);
  return text;
}

}  // namespace

bool GetCartridgeNumber(const std::wstring& printerName, const std::wstring& driverName, HMODULE resources,
                        size_t index, uint16_t inkCode, std::wstring& name, std::wstring& types) {
  CTraceScope trace(L"GetCartridgeNumber");
  // The outputs are cleared first, so they are empty whenever false is returned.
  name.clear();
  types.clear();
  if (index >= kOrderCartridges) return false;
  CPrnInkInfo inkInfo(printerName.c_str(), resources);
  if (!GetSlotCartridgeNameAndTypes(inkInfo, inkCode, static_cast<int32_t>(index), name, types)) {
    trace.Write(L"no cartridge %u of ink code %u\n", static_cast<unsigned>(index), inkCode);
    return false;
  }
  types = SlashSeparated(types);
  CMachineKey key;
  if (OpenInkOrderKey(driverName, key)) {
    // The driver's type codes count only when its name is present; cartridge 0 reads "011" for the
    // name and then "111" for the types.
    const std::wstring number = std::to_wstring(index + 1);
    const std::wstring customName = CustomText(key, (L"01" + number).c_str());
    if (!customName.empty()) {
      name = customName;
      const std::wstring driverTypes = CustomText(key, (L"11" + number).c_str());
      if (!driverTypes.empty()) types = driverTypes;
    }
  }
  return true;
}

InkOrderButtons ButtonsOfOrderType(int32_t orderType) {
  switch (static_cast<InkOrderType>(orderType)) {
    case InkOrderType::kMenu:
    case InkOrderType::kAuto00:
      return {true, false, true};
    case InkOrderType::kAuto20:
    case InkOrderType::kAuto10:
    case InkOrderType::kAuto05:
      return {true, true, true};
  }
  // A value that matches no case gets all three buttons off.
  return {false, false, false};
}

bool CInkOrderInfo::ReBuildOrderInfo(HMODULE resources, const InkOrderExpInfo& request) {
  CTraceScope trace(L"CInkOrderInfo::ReBuildOrderInfo");
  // The request is rejected before any member changes, so a failed call keeps the previous data.
  if (request.printerName.empty() || request.driverName.empty()) return false;
  m_request = request;
  m_borders = ReadBorderLines(request.driverName);
  CMachineKey key;
  if (OpenInkOrderKey(request.driverName, key)) {
    m_custom.buyNow = CustomText(key, L"Custom_BtnWhereToBuy");
    m_custom.remindLater = CustomText(key, L"Custom_BtnRemindMeLater");
    m_custom.cancel = CustomText(key, L"Custom_BtnCancel");
    // Each kCustomMessageNames entry fills the messages slot of the same index; when the key does
    // not open, the texts stay as they were.
    for (size_t i = 0; i < m_custom.messages.size(); ++i) m_custom.messages[i] = CustomText(key, kCustomMessageNames[i]);
  }
  const CartridgeValues codes = ParseTwoDigitCodes(request.inkCodes);
  // Parsed codes replace the defaults {1, 3} one by one; cartridges past the parsed count keep
  // their default code for ReadCartridges.
  for (size_t i = 0; i < codes.count; ++i) m_inkCodes[i] = static_cast<uint16_t>(codes.value[i]);
  ReadCartridges(resources);

  if (!request.inkRemain.empty()) {
    m_levels = ParseInkRemainText(request.inkRemain);
    const CartridgeValues notify = ParseTwoDigitCodes(request.notifyCodes);
    for (size_t i = 0; i < notify.count; ++i) m_cartridges[i].notifyCode = notify.value[i];
    // Levels are known only with at least one level, at least one notify code and a positive first
    // code; a first code of 0 parses the levels yet leaves them unknown, and the dialog then flags
    // the meters without reading the printer.
    m_levelsKnown = m_levels.count > 0 && notify.count > 0 && notify.value[0] > 0;
  }
  trace.Write(L"type %d, levels %u, known %d\n", request.orderType, static_cast<unsigned>(m_levels.count),
              m_levelsKnown ? 1 : 0);
  return true;
}

void CInkOrderInfo::ReadCartridges(HMODULE resources) {
  // Counts only the leading run: if cartridge 0 has no information, the count is 0 even when
  // cartridge 1 has.
  m_cartridgeCount = 0;
  for (size_t i = 0; i < kOrderCartridges; ++i) {
    InkOrderCartridge& cartridge = m_cartridges[i];
    if (!GetCartridgeNumber(m_request.printerName, m_request.driverName, resources, i, m_inkCodes[i],
                            cartridge.name, cartridge.types))
      break;
    m_cartridgeCount = i + 1;
  }
}

bool CInkOrderInfo::TakePrinterLevels(HMODULE resources, const StatusBuff& status) {
  CTraceScope trace(L"CInkOrderInfo::TakePrinterLevels");
  std::array<uint16_t, kOrderCartridges> codes = {status.inkIds[0], status.inkIds[1]};
  // Every check passes before any member changes, so a rejected reply leaves the data untouched.
  for (uint16_t code : codes) {
    if (code != 1 && code != 3) {
      trace.Write(L"Error : ink code %u\n", code);
      return false;
    }
  }
  if (status.inkCount != kOrderCartridges) {
    trace.Write(L"Error : ink count %u\n", status.inkCount);
    return false;
  }
  m_inkCodes = codes;
  ReadCartridges(resources);
  std::wstring notify;
  // Notify codes become "01" per cartridge, "0101" for two.
  for (size_t i = 0; i < kOrderCartridges; ++i) notify += TwoDigits(1);
  m_request.notifyCodes = notify;
  // The levels go through text and back through ParseInkRemainText, the same parse a request's /L
  // text takes.
  m_request.inkRemain = OrderLevelsParam(status.inkRemaining, kOrderCartridges);
  m_levels = ParseInkRemainText(m_request.inkRemain);
  for (InkOrderCartridge& cartridge : m_cartridges) cartridge.notifyCode = 1;
  m_levelsKnown = true;
  return true;
}

int CInkOrderInfo::CurrentBorderLine() const {
  const int index = BorderIndexOfOrderType(m_request.orderType);
  return index < 0 ? 100 : m_borders[static_cast<size_t>(index)];
}

int CInkOrderInfo::GetMainMessage(HMODULE resources, const std::array<bool, kOrderCartridges>& showTypes,
                                  std::wstring& message) const {
  CTraceScope trace(L"CInkOrderInfo::GetMainMessage");
  message.clear();
  const int32_t type = m_request.orderType;
  std::vector<MessageCartridge> cartridges;
  // One entry per cartridge that has both a parsed level and a name, at most kOrderCartridges.
  for (size_t i = 0; i < kOrderCartridges && i < m_levels.count && i < m_cartridgeCount; ++i)
    cartridges.push_back({m_cartridges[i].name, m_cartridges[i].types, m_levels.value[i], showTypes[i]});
  MainMessageTexts texts;
  texts.list = MainMessageCartridgeList(cartridges, CurrentBorderLine());

  const std::wstring layoutText = LoadResourceString(resources, IDS_IO_LAYOUT);
  // An empty layout string gives 0, and _wtoi also gives 0 for text that is not a number.
  const int layout = layoutText.empty() ? 0 : _wtoi(layoutText.c_str());
  texts.buyNow = m_custom.buyNow.empty() ? LoadResourceString(resources, IDS_IO_BUYNOW_NAME) : m_custom.buyNow;
  texts.remind =
      m_custom.remindLater.empty() ? LoadResourceString(resources, IDS_IO_REMIND_NAME) : m_custom.remindLater;
  texts.printer = m_request.printerName;
  // No arguments means the layout and mode have no message, and no template is loaded.
  const std::optional<std::vector<std::wstring>> args = MainMessageArguments(type, m_shutOffMode, layout, texts);
  if (!args) {
    trace.Write(L"layout %d, mode %d : no message\n", layout, m_shutOffMode);
    return 0;
  }

  // The slot is the order type's offset from kMenu; e.g. kMenu gives slot 0, which is
  // Custom_MsgMenu or else string IDS_IO_MESSAGE + 0, or IDS_IO_MESSAGE_SHUTOFF + 0 in shut-off
  // mode 1.
  const size_t slot = static_cast<size_t>(type - static_cast<int32_t>(InkOrderType::kMenu));
  std::wstring pattern = m_custom.messages[slot];
  if (pattern.empty())
    pattern = LoadResourceString(resources, (m_shutOffMode == 1 ? IDS_IO_MESSAGE_SHUTOFF : IDS_IO_MESSAGE) + slot);
  message = FillResourcePattern(pattern, args->data(), args->size());
  // A pattern that fills to empty text counts as not built.
  return message.empty() ? 0 : 1;
}
