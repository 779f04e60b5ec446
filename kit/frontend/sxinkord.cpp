// Stand-in for the driver's ink ordering program (DepExe). It records its
// start like the other stand-ins (startjournal.h), then acts as the real
// program does through the printer module beside it (monicore.dll):
//   /MENU          PrPurvexSameDrvs(driver, model, "MENU"): the program again
//                  for every printer of the driver;
//   /A or /ASMRT   PrPurvexPopUp(printer, driver, port, model, {/T, /L, /N,
//                  /IC}): the ink order dialog.
// Options come from the command line and the command file (/FU). Each call
// appends one UTF-8 line to the file SXINKORD_JOURNAL names:
//   PrPurvexPopUp "<printer>" "<mode>" => <result>
//   PrPurvexSameDrvs "<driver>" "<model>" => <result>
// or "... => not called (<why>)" when the printer module or the export is
// missing. SXINKORD_RECORD_ONLY=1 records the start and calls nothing;
// SXINKORD_RECORD_ONLY=A does so for /A and /ASMRT starts only (a /MENU start
// still calls PrPurvexSameDrvs, whose starts then only record).
#include <windows.h>

#include <string>

#include "core/include/monicore.h"
#include "foundation/cmdline.h"
#include "startjournal.h"

namespace {

void Journal(const std::wstring& line) {
  kitjournal::AppendLine(L"SXINKORD_JOURNAL", L"Local\\SampleInkjetInkOrderJournal",
                         kitjournal::Utf8(line) + "\n");
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Applies every option of text to options; true when /MENU is among them.
bool ApplyOptions(const std::wstring& text, CCmdLineInfo& options) {
  CCmdLineInfo reader(text.c_str());
  bool menu = false;
  std::wstring name, argument;
  for (int k = 0; reader.GetOptionAt(k, name, argument) >= 0; ++k) {
    if (_wcsicmp(name.c_str(), L"MENU") == 0) menu = true;
    options.SetOption(name.c_str(), argument.c_str());
  }
  return menu;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const startjournal::StartInfo start = startjournal::RecordStart();
  const std::wstring recordOnly = kitjournal::EnvText(L"SXINKORD_RECORD_ONLY");
  if (recordOnly == L"1") return 0;

  CCmdLineInfo options;
  bool menu = ApplyOptions(start.commandLine, options);
  if (!start.commandFileText.empty()) menu = ApplyOptions(start.commandFileText, options) || menu;

  const std::wstring call = menu ? L"PrPurvexSameDrvs " + Quoted(options.m_szDriverName) + L" " +
                                       Quoted(options.m_szModelID)
                                 : L"PrPurvexPopUp " + Quoted(options.m_szPrinterName) + L" " +
                                       Quoted(options.m_szT);
  if (!menu && options.m_fA == 0 && options.m_fAsmrt == 0) {
    Journal(call + L" => not called (no /A, /ASMRT or /MENU)");
    return 0;
  }
  if (!menu && recordOnly == L"A") return 0;
  HMODULE module = LoadLibraryExW((start.folder + L"\\monicore.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    Journal(call + L" => not called (no monicore.dll)");
    return 1;
  }
  LONG result = 0;
  if (menu) {
    auto sameDrivers = reinterpret_cast<decltype(&PrPurvexSameDrvs)>(GetProcAddress(module, "PrPurvexSameDrvs"));
    if (sameDrivers == nullptr) {
      Journal(call + L" => not called (no export)");
      return 1;
    }
    result = sameDrivers(options.m_szDriverName.c_str(), options.m_szModelID.c_str(), L"MENU");
  } else {
    auto popUp = reinterpret_cast<decltype(&PrPurvexPopUp)>(GetProcAddress(module, "PrPurvexPopUp"));
    if (popUp == nullptr) {
      Journal(call + L" => not called (no export)");
      return 1;
    }
    const InkOrderParams params = {options.m_szT.c_str(), options.m_szL.c_str(), options.m_szN.c_str(),
                                   options.m_szIC.c_str()};
    result = popUp(options.m_szPrinterName.c_str(), options.m_szDriverName.c_str(), options.m_szPortName.c_str(),
                   options.m_szModelID.c_str(), &params);
  }
  Journal(call + L" => " + std::to_wstring(result));
  FreeLibrary(module);
  return 0;
}
