/*
 * Turns a raw status reply into JSON fields. CStatusJson::Add has CStatusInfo classify the reply,
 * then copies the classification row, the decoded record (through AddRecord) and, when a printer
 * was named, texts from that printer's resource library. The constructor looks up the library and
 * the ink colour count once, so one CStatusJson can serve many replies. CPrinterInkTexts owns the
 * library, loaded as a data file, and the CPrnInkInfo built over it; AddCartridgeTexts and
 * ResourceText read names and messages from them.
 */
#include "tools/stmctl/status_json.h"

#include <windows.h>

#include <memory>

#include "core/consumables/inkmessage.h"
#include "core/consumables/prninkinfo.h"
#include "core/status/statusinfo.h"
#include "foundation/datreader.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "foundation/scopedwin.h"
#include "tools/stmctl/textconv.h"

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
    // The library is mapped for its resources without running its entry point, and CPrnInkInfo is
    // built only when the load succeeded, so Info() is never non-null over a null module.
    m_module.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (m_module) m_info = std::make_unique<CPrnInkInfo>(printer.c_str(), m_module.Get());
  }
  CPrinterInkTexts(const CPrinterInkTexts&) = delete;
  CPrinterInkTexts& operator=(const CPrinterInkTexts&) = delete;

  HMODULE Module() const { return m_module.Get(); }
  CPrnInkInfo* Info() { return m_info.get(); }  // null without the library

 private:
  CScopedModule m_module;
  std::unique_ptr<CPrnInkInfo> m_info;  // goes before the module it reads from
};

namespace {

// Both keys are written as null first, so every ink carries them even when a lookup below fails,
// and each is overwritten only by a successful lookup. The cartridge row, found from the slot
// index and the ink code, gives the name's string id and the index for the type lookup.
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
  // The type lookup is static and keyed by the printer name held in CPrnInkInfo, not by the loaded
  // library.
  if (CPrnInkInfo::GetVifInkInfo(info->PrinterName().c_str(), row->inkKeyIndex, types, kInkInfoChars))
    ink["type_code"] = ToUtf8(types);
}

// Each loop stops at the smaller of the record's count and the array size, so a count beyond
// kStatusWarnings or kStatusInkSlots only truncates the list. inkIds holds two halves, ink codes
// first and colour codes after them, so slot 2 reads inkIds[2] and inkIds[2 + kStatusInkSlots].
void AddRecord(nlohmann::ordered_json& out, const StatusBuff& r, CPrinterInkTexts* texts) {
  out["status_code"] = r.statusCode;
  out["error_code"] = r.errorCode;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.warningCount && i < kStatusWarnings; ++i) warnings.push_back(r.warnings[i]);
  out["warnings"] = warnings;
  nlohmann::ordered_json inks = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.inkCount && i < kStatusInkSlots; ++i) {
    nlohmann::ordered_json ink;
    ink["slot"] = i;
    ink["ink_code"] = r.inkIds[i];
    ink["color_code"] = r.inkIds[i + kStatusInkSlots];
    ink["remaining"] = r.inkRemaining[i];
    // Without a printer the "name" and "type_code" keys are left out entirely, while a printer
    // whose lookups fail gets them as null.
    if (texts != nullptr) AddCartridgeTexts(ink, *texts, i, r.inkIds[i]);
    inks.push_back(ink);
  }
  out["inks"] = inks;
  out["job_id"] = r.jobId;
  out["cancel_request"] = r.cancelRequest;
  out["ink_state_bits"] = r.inkStateBits;
  out["warning_bits"] = r.warningBits;
  out["logo_flags"] = r.logoFlags;
  out["rc_flags"] = r.rcFlags;
}

// A string of the printer's resource library; null when it has none.
nlohmann::ordered_json ResourceText(HMODULE module, int32_t id) {
  if (module == nullptr || id <= 0) return nullptr;
  const wchar_t* text = nullptr;
  // With a buffer length of 0, LoadStringW stores a read-only pointer to the resource string in
  // the buffer argument and returns its length; that string is not null-terminated, so it is
  // copied by length.
  int length = LoadStringW(module, static_cast<UINT>(id), reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return nullptr;
  return ToUtf8(std::wstring(text, static_cast<size_t>(length)));
}

}  // namespace

// An empty printer name leaves m_texts null and m_inkColorNum at -1, so Add uses the classifier's
// default colour count and writes no text fields.
CStatusJson::CStatusJson(const std::wstring& printer) : m_printer(printer) {
  if (printer.empty()) return;
  m_texts = std::make_unique<CPrinterInkTexts>(printer);
  // The ink colour count of the printer's model.
  std::wstring driver = GetPrinterDriverName(printer);
  std::wstring modelId = driver.empty() ? std::wstring() : GetDriverString(L"ModelID", driver, printer);
  std::wstring modelFile = driver.empty() ? std::wstring() : GetModelDataFile(driver, modelId, printer);
  if (!modelFile.empty() && !modelId.empty())
    m_inkColorNum = static_cast<int>(GetPrivateProfileIntW(modelId.c_str(), L"INKCOLORNUM", 4, modelFile.c_str()));
}

CStatusJson::~CStatusJson() = default;

void CStatusJson::Add(nlohmann::ordered_json& out, const uint8_t* reply, int length, uint32_t channel, bool remote,
                      bool network) {
  if (channel == 0) channel = kChannelLocalStatus;
  CStatusInfo info;
  if (m_inkColorNum >= 0) info.SetInkColorNum(m_inkColorNum);
  StatusClassResult result{};
  bool classified = info.ClassifyStatus(channel, reply, length, 0, remote, network, result);
  out["decoded"] = classified;
  out["channel"] = channel;
  // A reply that does not classify yields only "decoded" set to false and "channel".
  if (!classified) return;
  out["format"] = result.format;
  out["status_number"] = result.statusNumber;
  out["display_class"] = result.row.displayClass;
  out["notify_class"] = result.row.notifyClass;
  out["message_id"] = result.row.messageId;
  out["short_message_id"] = result.row.shortMessageId;
  out["category"] = result.row.categoryKey;
  out["trouble_shooting"] = result.row.troubleShootingNo;
  out["sound"] = result.row.soundNo;
  out["main_button"] = result.row.mainButton;
  out["sub_button"] = result.row.subButton;
  if (result.recordPresent) AddRecord(out, result.record, m_texts.get());
  // With a printer, "message" and "short_message" are always written (null when the library is
  // missing or the id is not positive), and "ink_message" is an empty string when no library was
  // loaded.
  if (m_texts != nullptr) {
    out["message"] = ResourceText(m_texts->Module(), result.row.messageId);
    out["short_message"] = ResourceText(m_texts->Module(), result.row.shortMessageId);
    std::wstring message;
    if (m_texts->Module() != nullptr)
      ComposeInkMessage(InkMessageFactsOf(result.row, result.record), m_printer.c_str(), m_texts->Module(), message);
    out["ink_message"] = ToUtf8(message);
  }
}

void AddDecodedStatus(nlohmann::ordered_json& out, const uint8_t* reply, int length, const DecodeOptions& options) {
  // A temporary CStatusJson is built for each reply, so the printer's library and model data are
  // looked up and released on every call, and the remote bit is always false.
  CStatusJson(options.printer).Add(out, reply, length, options.channel, false, options.network);
}
