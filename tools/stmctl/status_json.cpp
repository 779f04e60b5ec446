#include "tools/stmctl/status_json.h"

#include <windows.h>

#include <memory>

#include "core/consumables/inkmessage.h"
#include "core/consumables/prninkinfo.h"
#include "core/status/statusinfo.h"
#include "foundation/datreader.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "tools/stmctl/textconv.h"

namespace {

// The printer's resource library, loaded for its strings only (no code of
// it runs), and the printer's cartridge information read with it.
class CPrinterInkTexts {
 public:
  explicit CPrinterInkTexts(const std::wstring& printer) {
    std::wstring driver = GetPrinterDriverName(printer);
    if (driver.empty()) return;
    std::wstring modelId = GetDriverString(L"ModelID", driver, printer);
    std::wstring path = GetResourceLibraryPath(driver, modelId, printer);
    if (path.empty()) return;
    m_module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (m_module != nullptr) m_info = std::make_unique<CPrnInkInfo>(printer.c_str(), m_module);
  }
  ~CPrinterInkTexts() {
    m_info.reset();
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  CPrinterInkTexts(const CPrinterInkTexts&) = delete;
  CPrinterInkTexts& operator=(const CPrinterInkTexts&) = delete;

  HMODULE Module() const { return m_module; }
  CPrnInkInfo* Info() { return m_info.get(); }  // null without the library

 private:
  HMODULE m_module = nullptr;
  std::unique_ptr<CPrnInkInfo> m_info;
};

void AddCartridgeTexts(nlohmann::ordered_json& ink, CPrinterInkTexts& texts, size_t slot, uint16_t kind) {
  ink["name"] = nullptr;
  ink["type_code"] = nullptr;
  CPrnInkInfo* info = texts.Info();
  if (info == nullptr) return;
  const CartridgeSlotEntry* row = FindCartridgeRow(InkViewCartridgeTable, static_cast<int32_t>(slot), true, kind);
  if (row == nullptr) return;
  wchar_t name[kCartridgeNameChars];
  if (info->GetCardridgeTypeName(row->nameStringId, name, kCartridgeNameChars)) ink["name"] = ToUtf8(name);
  wchar_t types[kInkInfoChars];
  if (CPrnInkInfo::GetVifInkInfo(info->PrinterName().c_str(), row->inkKeyIndex, types, kInkInfoChars))
    ink["type_code"] = ToUtf8(types);
}

nlohmann::ordered_json RecordJson(const StatusBuff& r, CPrinterInkTexts* texts) {
  nlohmann::ordered_json out;
  out["status_code"] = r.statusCode;
  out["error_code"] = r.errorCode;
  nlohmann::ordered_json inks = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.inkCount && i < kStatusInkSlots; ++i) {
    nlohmann::ordered_json ink;
    ink["slot"] = i;
    ink["remaining"] = r.inkRemaining[i];
    ink["ink_code"] = r.inkIds[i];
    ink["colour_code"] = r.inkIds[i + kStatusInkSlots];
    if (texts != nullptr) AddCartridgeTexts(ink, *texts, i, r.inkIds[i]);
    inks.push_back(ink);
  }
  out["inks"] = inks;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.warningCount && i < kStatusWarnings; ++i) warnings.push_back(r.warnings[i]);
  out["warnings"] = warnings;
  out["ink_state_bits"] = r.inkStateBits;
  out["warning_bits"] = r.warningBits;
  out["cancel_request"] = r.cancelRequest;
  out["job_id"] = r.jobId;
  out["logo_flags"] = r.logoFlags;
  out["rc_flags"] = r.rcFlags;
  return out;
}

}  // namespace

nlohmann::ordered_json DecodedStatusJson(const uint8_t* reply, int length, uint32_t channel,
                                         const std::wstring& printer) {
  if (channel == 0) channel = kChannelLocalStatus;
  CStatusInfo info;
  StatusClassResult result{};
  nlohmann::ordered_json out;
  out["channel"] = channel;
  bool classified = info.ClassifyStatus(channel, reply, length, 0, false, false, result);
  out["decoded"] = classified;
  if (!classified) return out;
  out["format"] = result.format;
  out["status_number"] = result.statusNumber;
  std::unique_ptr<CPrinterInkTexts> texts;
  if (!printer.empty()) texts = std::make_unique<CPrinterInkTexts>(printer);
  if (result.recordPresent) out["record"] = RecordJson(result.record, texts.get());
  nlohmann::ordered_json row;
  row["display_class"] = result.row.displayClass;
  row["notify_class"] = result.row.notifyClass;
  row["message_id"] = result.row.messageId;
  row["short_message_id"] = result.row.shortMessageId;
  row["category"] = result.row.categoryKey;
  row["trouble_shooting"] = result.row.troubleShootingNo;
  row["sound"] = result.row.soundNo;
  row["main_button"] = result.row.mainButton;
  row["sub_button"] = result.row.subButton;
  out["status"] = row;
  if (texts != nullptr) {
    std::wstring message;
    if (texts->Module() != nullptr)
      ComposeInkMessage(InkMessageFactsOf(result.row, result.record), printer.c_str(), texts->Module(), message);
    out["ink_message"] = ToUtf8(message);
  }
  return out;
}
