// Tray agents for the printers of a freshly installed driver (trayreg.h).
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "core/trayreg/trayreg.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/printerlist.h"
#include "foundation/scopedwin.h"

namespace {

std::wstring OrEmpty(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

}  // namespace

// Example: "Office 1 ,USB001" gives "Office 1". Without a comma the whole text is kept, and of two
// trailing blanks only one goes.
std::wstring SplitPrinterFriendlyName(const std::wstring& source) {
  std::wstring name = source.substr(0, source.find(L','));
  if (!name.empty() && (name.back() == L' ' || static_cast<unsigned>(name.back()) < 0x20)) name.pop_back();
  return name;
}

std::wstring GetRealFriendlyName(const std::wstring& printer) {
  CTraceScope trace(L"GetRealFriendlyName");
  // Opens the printer and asks for its level-2 record; any failed step, or a name too long for a
  // fixed text, gives an empty result.
  auto spoolerName = [](const std::wstring& name) -> std::wstring {
    if (name.empty() || !FitsFixedText(name)) return std::wstring();
    CScopedPrinter handle;
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), handle.Receive(), nullptr) || !handle) return std::wstring();
    DWORD needed = 0;
    // The first call only reports the size needed; zero means the spooler has no record to give.
    GetPrinterW(handle.Get(), 2, nullptr, 0, &needed);
    if (needed == 0) return std::wstring();
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(handle.Get(), 2, buffer.data(), needed, &needed)) return std::wstring();
    return OrEmpty(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName);
  };
  std::wstring real = spoolerName(printer);
  const size_t slash = printer.rfind(L'\\');
  // Example: \\server\Office 1, when the spooler does not know it, is retried as "Office 1".
  if (real.empty() && slash != std::wstring::npos) real = spoolerName(printer.substr(slash + 1));
  trace.Write(L"%ls : %ls\n", printer.c_str(), real.c_str());
  return real;
}

int IsMyTargetPrinter(const wchar_t* printer, int type) {
  CTraceScope trace(L"IsMyTargetPrinter");
  const std::wstring name = TrayRegText(printer);
  const std::wstring driver = name.empty() ? std::wstring() : GetPrinterDriverName(name);
  if (driver.empty()) return 0;
  const std::wstring companion = GetDriverString(L"DepExe", driver, name);
  const std::wstring self = OwnProgramPath();
  // Both paths must be non-empty, so a driver without DepExe, or an unreadable own path, never
  // counts as a match.
  const bool mine = !companion.empty() && !self.empty() && SameNameNoCase(companion, self);
  trace.Write(L"DepExe %ls, caller %ls : %d\n", companion.c_str(), self.c_str(), mine ? 1 : 0);
  return mine ? 1 : 0;
}

int StartCallingIcon(const wchar_t* printerOption, const wchar_t* driver, const wchar_t* model) {
  CTraceScope trace(L"StartCallingIcon");
  const std::wstring driverName = TrayRegText(driver);
  std::wstring target;
  // Given an option, only that printer is visited, named as the spooler spells it or else as cut.
  if (!TrayRegText(printerOption).empty()) {
    const std::wstring cut = SplitPrinterFriendlyName(printerOption);
    target = GetRealFriendlyName(cut);
    if (target.empty()) target = cut;
  }
  std::wstring modelId = TrayRegText(model);
  // The driver's ModelID is looked up with the target, which is empty when no option was given.
  if (modelId.empty()) modelId = GetModelID(driver, target.c_str());
  if (modelId.empty()) {
    trace.Write(L"invalid /M parameter.\n");
    return 0;
  }

  DWORD count = 0;
  const std::vector<BYTE> printers = EnumerateLocalPrinters(&count);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printers.data());
  // Skipped: records without a name, other drivers, other names when a target is set, and printers
  // whose DepExe is not this program.
  for (DWORD i = 0; i < count; ++i) {
    const std::wstring name = OrEmpty(info[i].pPrinterName);
    const std::wstring port = OrEmpty(info[i].pPortName);
    if (name.empty() || !SameNameNoCase(OrEmpty(info[i].pDriverName), driverName)) continue;
    if (!target.empty() && !SameNameNoCase(name, target)) continue;
    if (IsMyTargetPrinter(name.c_str(), 1) != 1) continue;
    trace.Write(L"printer : %ls\n", name.c_str());
    // Made first, so the monitoring key that GetTrayIconInfo reads exists for this printer.
    CreateDefaultRegistry(name.c_str(), driverName.c_str(), modelId.c_str(), port.c_str());
    DWORD trayState = 0;
    if (!GetTrayIconInfo(name.c_str(), &trayState)) {
      trace.Write(L"no tray icon state : %ls\n", name.c_str());
      // Ends the whole run with 0: printers already handled keep their entries, and later ones are
      // not visited.
      return 0;
    }
    RegStartupEntry(name.c_str(), driverName.c_str(), port.c_str(), modelId.c_str());
    CheckInkOrderReg(driverName.c_str());
    ExecuteIcon(name.c_str(), driverName.c_str(), modelId.c_str(), trayState);
  }
  // 1 even when no printer matched.
  return 1;
}
