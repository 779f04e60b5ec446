// Texts put into a web address as one value: every character but the
// unreserved ones (letters, digits, "-", ".", "_", "~") becomes "%XX" of
// its UTF-8 bytes, so a value can never add a path, a query or another
// address.
//
//   std::wstring link = base + L"?model=" + PercentEncode(modelId);
//
// Platform-neutral.
#pragma once
#include <string>
#include <string_view>

std::wstring PercentEncode(std::wstring_view text);
