// Stand-in for the driver's URL library: GV_GetURLW turns a link category
// and a model name into an address, GV_freeW frees the text it handed out.
// The links come from a state file (INI, path in SXURL_STATE):
//
//   [Links]
//   2=https://shop.example.com/order?model=%MODEL%&%EXTRA%
//   6=https://support.example.com/%MODEL%
//   [Switches]
//   Result=-1      ; answer this instead of the length (0 or less: no link)
//   Length=5       ; report this length whatever the link's
//   NullText=1     ; answer a length but no text
//
// %MODEL% and %EXTRA% are replaced by the model name and the additional
// text ("" when null). A category without a link answers 0. Without a state
// file, or with one that has no [Links] section, every category answers
// https://links.example.com/<category>/<model>.
// Each call appends one UTF-8 line to the file SXURL_JOURNAL names:
//   GV_GetURLW <category> "<model>" "<additional>"|(null) => <result> "<link>"
//   GV_freeW "<link>"
// Texts are global memory, so a caller that frees them with GlobalFree (the
// variant without GV_freeW) frees them right.
#include <windows.h>

#include <string>

#include "../common/kitjournal.h"

namespace {

std::wstring StateText(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[2048] = {};
  GetPrivateProfileStringW(section, key, L"", buffer, 2048, file.c_str());
  return buffer;
}

void Replace(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

void Journal(const std::wstring& line) {
  kitjournal::AppendLine(L"SXURL_JOURNAL", L"Local\\SampleInkjetUrlJournal", kitjournal::Utf8(line) + "\n");
}

std::wstring Quoted(const wchar_t* text) { return text != nullptr ? L"\"" + std::wstring(text) + L"\"" : L"(null)"; }

}  // namespace

extern "C" int WINAPI GV_GetURLW(DWORD category, const wchar_t* modelName, const wchar_t* additional,
                                 wchar_t** url) {
  const std::wstring state = kitjournal::EnvText(L"SXURL_STATE");
  const std::wstring model = modelName != nullptr ? modelName : L"";
  std::wstring link;
  wchar_t section[4] = {};
  const bool hasLinks =
      !state.empty() && GetPrivateProfileSectionW(L"Links", section, 4, state.c_str()) > 0;
  if (!hasLinks) {
    link = L"https://links.example.com/" + std::to_wstring(category) + L"/" + model;
  } else {
    link = StateText(state, L"Links", std::to_wstring(category).c_str());
    Replace(link, L"%MODEL%", model);
    Replace(link, L"%EXTRA%", additional != nullptr ? additional : L"");
  }
  int result = static_cast<int>(link.size());
  const std::wstring forced = state.empty() ? std::wstring() : StateText(state, L"Switches", L"Result");
  const std::wstring length = state.empty() ? std::wstring() : StateText(state, L"Switches", L"Length");
  const bool nullText = !state.empty() && StateText(state, L"Switches", L"NullText") == L"1";
  if (!forced.empty()) result = _wtoi(forced.c_str());
  else if (!length.empty()) result = _wtoi(length.c_str());

  if (url != nullptr) *url = nullptr;
  if (url != nullptr && !nullText && !link.empty()) {
    const SIZE_T bytes = (link.size() + 1) * sizeof(wchar_t);
    auto* text = static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (text != nullptr) {
      CopyMemory(text, link.c_str(), bytes);
      *url = text;
    }
  }
  if (link.empty() && forced.empty()) result = 0;
  Journal(L"GV_GetURLW " + std::to_wstring(category) + L" " + Quoted(modelName) + L" " + Quoted(additional) +
          L" => " + std::to_wstring(result) + L" " + Quoted(url != nullptr ? *url : nullptr));
  return result;
}

extern "C" void WINAPI GV_freeW(wchar_t* url) {
  Journal(L"GV_freeW " + Quoted(url));
  if (url != nullptr) GlobalFree(url);
}
