// Names of kernel objects (mutexes, events, sections) made from a printer
// name. A backslash in an object name selects a namespace ("Local\",
// "Global\"), so the name of a printer connection ("\\server\printer")
// would make an invalid or foreign name: backslashes become slashes.
//
//   CreateMutexW(nullptr, TRUE, KernelObjectName(L"Tesk CallDocumentProperties /DP_", printer).c_str());
#pragma once
#include <string>

inline std::wstring KernelObjectName(const wchar_t* prefix, const std::wstring& name) {
  std::wstring text = prefix != nullptr ? prefix : L"";
  text += name;
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  return text;
}
