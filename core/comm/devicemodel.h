// Fields of a printer's device ID ("MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;").
// Platform-neutral: the device ID comes from the printer.
#pragma once
#include <optional>
#include <string_view>

// The text between "MDL:" and the next ";". Nothing when the device ID has
// no "MDL:" or no ";" after it: a model without its end is not trusted.
std::optional<std::wstring_view> ModelFromDeviceID(std::wstring_view deviceId);

// The value of the field whose key (with its colon, "CMD:") starts the
// device ID or follows a ";" (spaces after the ";" allowed), up to the next
// ";". A key inside another field's value is not a field. Nothing when no
// field has the key or its value has no ";" after it.
std::optional<std::wstring_view> DeviceIdField(std::wstring_view deviceId, std::wstring_view key);
