// A status reply decoded and classified, as JSON for stmctl's output.
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Decodes `reply` as read on `channel` (its reply format follows from the
// channel; 0x10000005, the local status channel, when unknown) and classifies
// it. Always an object; "decoded" says whether the reply held a status.
// With a printer name, every ink also carries its cartridge's "name" and
// "type_code" (null where the printer's driver has none for it) and the
// object the status's "ink_message", as the printer's resource library and
// driver data file give them.
nlohmann::ordered_json DecodedStatusJson(const uint8_t* reply, int length, uint32_t channel,
                                         const std::wstring& printer = std::wstring());
