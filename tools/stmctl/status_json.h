// A status reply decoded and classified, as JSON for stmctl's output.
#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

// Decodes `reply` as read on `channel` (its reply format follows from the
// channel; 0x10000005, the local status channel, when unknown) and classifies
// it. Always an object; "decoded" says whether the reply held a status.
nlohmann::ordered_json DecodedStatusJson(const uint8_t* reply, int length, uint32_t channel);
