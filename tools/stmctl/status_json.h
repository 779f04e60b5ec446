// A status reply decoded and classified, as JSON for stmctl's output.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

// Options of a decode: the channel the reply was read on (its reply format
// follows from it; 0 = 0x10000005, the local status channel), the network
// flag of the classification, and the printer whose driver supplies the
// model data file (ink colour count), the cartridge names and the texts.
struct DecodeOptions {
  uint32_t channel = 0;
  bool network = false;
  std::wstring printer;
};

// Decodes and classifies `reply` into `out`, one flat set of fields:
// "decoded", "channel", "format", "status_number", the status row
// ("display_class", "notify_class", "message_id", "short_message_id",
// "category", "sound", "main_button", "sub_button") and the record
// ("status_code", "error_code", "warnings", "inks" with "slot", "ink_code",
// "color_code", "remaining", "job_id", "cancel_request"...). With a printer,
// each ink also carries "name" and "type_code" (null where the driver has
// none), and the object "message", "short_message" and "ink_message" from
// the printer's resource library and driver data file.
void AddDecodedStatus(nlohmann::ordered_json& out, const uint8_t* reply, int length, const DecodeOptions& options);

class CPrinterInkTexts;

// The same for many replies of one printer: the printer's resource library
// and model settings are looked up once. An empty printer name decodes like
// `stmctl decode` without --printer; a printer this machine does not know
// gives null texts.
class CStatusJson {
 public:
  explicit CStatusJson(const std::wstring& printer);
  ~CStatusJson();
  CStatusJson(const CStatusJson&) = delete;
  CStatusJson& operator=(const CStatusJson&) = delete;

  // channel 0 means the local status channel; remote is the channel mode's
  // remote bit as the classification takes it.
  void Add(nlohmann::ordered_json& out, const uint8_t* reply, int length, uint32_t channel, bool remote,
           bool network);

 private:
  std::wstring m_printer;
  std::unique_ptr<CPrinterInkTexts> m_texts;  // null without a printer
  int m_inkColorNum = -1;                     // -1: the classifier's default
};
