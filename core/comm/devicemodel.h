// The model a printer names in its device ID ("...;MDL:SX-100;...").
// Platform-neutral: the device ID comes from the printer.
#pragma once
#include <optional>
#include <string_view>

// The text between "MDL:" and the next ";". Nothing when the device ID has
// no "MDL:" or no ";" after it: a model without its end is not trusted.
std::optional<std::wstring_view> ModelFromDeviceID(std::wstring_view deviceId);
