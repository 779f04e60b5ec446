/*
 * Shows a printer's document settings prompt and, for EditPrinterDefaults, stores the confirmed
 * result as the printer's defaults. It opens the printer with administer access, or use-only
 * access if that is refused, then reads its level-2 information and sizes two settings buffers
 * from the driver. It seeds one buffer from the printer's settings or the driver's defaults and
 * prompts into the other. It then tries SetPrinterW at levels 2, 8 and 9 in turn. Opening and
 * storing go through PrinterSettingsAccess(), where a test object in g_testAccess takes precedence
 * over the function-local spooler instance.
 */
#include "core/exports/docproperties.h"

#include <winspool.h>

#include <cstddef>
#include <vector>

#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"

namespace {

CPrinterSettingsAccess* g_testAccess = nullptr;

// The printer's level-2 information; empty when it cannot be read.
std::vector<BYTE> PrinterInfo2(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer, so it only reports the size in `needed`. Its failure result
  // is ignored because a zero size is checked next.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// Settings a driver wrote into a buffer of `size` bytes: a header of a
// plausible size whose private part fits the buffer.
bool IsWrittenDevMode(const DEVMODEW* mode, size_t size) {
  // The header must reach at least past dmFields, and header plus driver-private bytes must fit
  // the buffer. This guards the copy of the printer's settings and the reading of the prompt's
  // output.
  return mode->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(mode->dmFields) &&
         static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra <= size;
}

// A buffer of the driver's settings size; empty when the driver answers none.
std::vector<BYTE> DevModeBuffer(HANDLE printer, wchar_t* name) {
  // With no input or output settings and no mode flags, DocumentPropertiesW answers the size of
  // the driver's full settings. Zero or a negative answer means failure.
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return {};
  return std::vector<BYTE>(static_cast<size_t>(size));
}

}  // namespace

BOOL CPrinterSettingsAccess::OpenForSettings(const wchar_t* name, ACCESS_MASK access, HANDLE* printer) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  // OpenPrinterW takes a non-const name, hence the cast.
  return OpenPrinterW(const_cast<wchar_t*>(name), printer, &defaults);
}

BOOL CPrinterSettingsAccess::StoreSettings(HANDLE printer, DWORD level, BYTE* info) {
  // Command 0 asks SetPrinterW to store the information at `level` rather than perform a printer
  // command.
  return SetPrinterW(printer, level, info, 0);
}

CPrinterSettingsAccess& PrinterSettingsAccess() {
  static CPrinterSettingsAccess spooler;
  // g_testAccess is checked on every call, so a test can swap its access in, or restore the
  // spooler's with null, at any time.
  return g_testAccess != nullptr ? *g_testAccess : spooler;
}

namespace docproperties_testing {
void SetPrinterSettingsAccess(CPrinterSettingsAccess* access) { g_testAccess = access; }
}  // namespace docproperties_testing

int EditPrinterDefaults(const std::wstring& printerName) {
  CTraceScope trace(L"EditPrinterDefaults");
  // A local copy, because DocumentPropertiesW needs the non-const pointer that name.data() gives.
  std::wstring name = printerName;
  CPrinterSettingsAccess& access = PrinterSettingsAccess();
  CScopedPrinter printer;
  bool administer = true;
  if (!access.OpenForSettings(name.c_str(), PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, printer.Receive())) {
    // Use-only access still allows the prompt, but it rules out storing at level 2 below.
    administer = false;
    if (!access.OpenForSettings(name.c_str(), PRINTER_ACCESS_USE, printer.Receive())) {
      trace.Write(L"Error : OpenPrinter %ls %lu\n", name.c_str(), GetLastError());
      return -1;
    }
  }
  trace.Write(L"administer : %d\n", administer ? 1 : 0);

  std::vector<BYTE> info = PrinterInfo2(printer.Get());
  if (info.empty()) {
    trace.Write(L"Error : GetPrinter %lu\n", GetLastError());
    return -1;
  }
  auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  // Separate buffers: start seeds the prompt and result receives its output, so a cancelled prompt
  // leaves the seed untouched.
  std::vector<BYTE> start = DevModeBuffer(printer.Get(), name.data());
  std::vector<BYTE> result = DevModeBuffer(printer.Get(), name.data());
  if (start.empty() || result.empty()) {
    trace.Write(L"Error : no document settings size\n");
    return -1;
  }
  auto* startMode = reinterpret_cast<DEVMODEW*>(start.data());
  auto* resultMode = reinterpret_cast<DEVMODEW*>(result.data());
  // The printer's settings, else the driver's defaults.
  if (info2->pDevMode != nullptr && IsWrittenDevMode(info2->pDevMode, start.size())) {
    // Copies only the header and private part, which IsWrittenDevMode checked to fit in start.
    memcpy(startMode, info2->pDevMode, info2->pDevMode->dmSize + info2->pDevMode->dmDriverExtra);
  } else if (DocumentPropertiesW(nullptr, printer.Get(), name.data(), startMode, nullptr, DM_OUT_BUFFER) != IDOK ||
             !IsWrittenDevMode(startMode, start.size())) {
    trace.Write(L"Error : no default document settings\n");
    return -1;
  }

  // DM_IN_BUFFER merges startMode's settings, DM_IN_PROMPT shows the sheet, and DM_OUT_BUFFER
  // writes the outcome into resultMode.
  const LONG answer = DocumentPropertiesW(nullptr, printer.Get(), name.data(), resultMode, startMode,
                                          DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  trace.Write(L"DocumentProperties : %ld\n", answer);
  // A prompt that reports OK without settings (a cancelled sheet, where the
  // spooler answers OK regardless) changed nothing.
  if (answer != IDOK || !IsWrittenDevMode(resultMode, result.size())) return 0;

  if (administer) {
    // Level 2 rewrites the whole record just read, now pointing at the new settings.
    info2->pDevMode = resultMode;
    info2->pSecurityDescriptor = nullptr;  // left as it is
    if (access.StoreSettings(printer.Get(), 2, info.data())) return 2;
    trace.Write(L"SetPrinter 2 : %lu\n", GetLastError());
  }
  // Without administer access, or when level 2 fails, the global settings (level 8) are tried,
  // then the user's own (level 9).
  PRINTER_INFO_8W global{resultMode};
  if (access.StoreSettings(printer.Get(), 8, reinterpret_cast<BYTE*>(&global))) return 8;
  trace.Write(L"SetPrinter 8 : %lu\n", GetLastError());
  PRINTER_INFO_9W user{resultMode};
  if (access.StoreSettings(printer.Get(), 9, reinterpret_cast<BYTE*>(&user))) return 9;
  trace.Write(L"Error : SetPrinter 9 : %lu\n", GetLastError());
  return -1;
}

int ShowPrinterPreferences(const std::wstring& printerName) {
  CTraceScope trace(L"ShowPrinterPreferences");
  std::wstring name = printerName;
  CScopedPrinter printer;
  if (!PrinterSettingsAccess().OpenForSettings(name.c_str(), PRINTER_ACCESS_USE, printer.Receive())) return -1;
  std::vector<BYTE> settings = DevModeBuffer(printer.Get(), name.data());
  if (settings.empty()) return -1;
  // The prompt starts from the driver's own settings, since no input buffer is given, and its
  // output is dropped with the vector.
  return DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(settings.data()),
                             nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
}
