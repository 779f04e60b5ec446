/*
 * Reads device ID fields by text scanning; each result is a view into the caller's string, valid
 * only while that string lives.
 */
#include "core/comm/devicemodel.h"

std::optional<std::wstring_view> ModelFromDeviceID(std::wstring_view deviceId) {
  constexpr std::wstring_view kTag = L"MDL:";
  size_t start = deviceId.find(kTag);
  if (start == std::wstring_view::npos) return std::nullopt;
  start += kTag.size();
  size_t end = deviceId.find(L';', start);
  if (end == std::wstring_view::npos) return std::nullopt;
  return deviceId.substr(start, end - start);
}

std::optional<std::wstring_view> DeviceIdField(std::wstring_view deviceId, std::wstring_view key) {
  if (key.empty()) return std::nullopt;
  size_t start = 0;
  while (start < deviceId.size()) {
    while (start < deviceId.size() && deviceId[start] == L' ') ++start;
    const size_t end = deviceId.find(L';', start);
    // compare stops at the view's end, so a key cut short there never matches; for "CMD:X;MDL:A;"
    // and key "MDL:", the scan moves to index 6 and yields "A".
    if (deviceId.compare(start, key.size(), key) == 0) {
      if (end == std::wstring_view::npos) return std::nullopt;
      return deviceId.substr(start + key.size(), end - start - key.size());
    }
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}
