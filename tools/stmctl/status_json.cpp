#include "tools/stmctl/status_json.h"

#include "core/status/statusinfo.h"

namespace {

nlohmann::ordered_json RecordJson(const StatusBuff& r) {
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

nlohmann::ordered_json DecodedStatusJson(const uint8_t* reply, int length, uint32_t channel) {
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
  if (result.recordPresent) out["record"] = RecordJson(result.record);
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
  return out;
}
