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
