// Filling a driver's text pattern (resourcepattern.h).
#include "core/status/resourcepattern.h"

#include <cwchar>

std::wstring FillResourcePattern(const std::wstring& pattern, const std::wstring* args, size_t argCount,
                                 size_t maxChars) {
  std::wstring out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size() && out.size() < maxChars; ++i) {
    if (pattern[i] != L'%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    // Flags, width, precision and length modifiers up to the conversion.
    size_t j = i + 1;
    // (wcschr finds a zero character too, so those are ruled out first.)
    while (j < pattern.size() && pattern[j] != L'\0' && std::wcschr(L"-+ #0123456789.lhLIwjzt", pattern[j]) != nullptr)
      ++j;
    if (j >= pattern.size() || pattern[j] == L'\0' || std::wcschr(L"diouxXsScCfFeEgGaA", pattern[j]) == nullptr) {
      out += pattern[i];  // not a conversion: the "%" stands as text
      continue;
    }
    if (next < argCount && args != nullptr) out += args[next];
    ++next;
    i = j;
  }
  if (out.size() > maxChars) out.resize(maxChars);
  return out;
}
