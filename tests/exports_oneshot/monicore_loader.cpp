/*
 * Binds the five monicore exports by name and wraps one status query. Load fills the function
 * pointers and succeeds only if all five resolved. Unload frees the module. Query calls
 * PrGetPrinterStatus2, copies the reply and releases the buffer. Query calls through the pointers
 * unchecked, so Load must have succeeded first.
 */
#include "monicore_loader.h"

bool MonicoreExports::Load() {
  // The search covers only the program folder and System32, not the current directory.
  module = LoadLibraryExW(L"monicore.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return false;
  PrGetPrinterStatus = reinterpret_cast<decltype(PrGetPrinterStatus)>(GetProcAddress(module, "PrGetPrinterStatus"));
  PrGetPrinterStatus2 = reinterpret_cast<decltype(PrGetPrinterStatus2)>(GetProcAddress(module, "PrGetPrinterStatus2"));
  PrReleasePrinterStatus =
      reinterpret_cast<decltype(PrReleasePrinterStatus)>(GetProcAddress(module, "PrReleasePrinterStatus"));
  PrCheckGenuineCartridgeA =
      reinterpret_cast<decltype(PrCheckGenuineCartridgeA)>(GetProcAddress(module, "PrCheckGenuineCartridgeA"));
  PrCheckGenuineCartridgeW =
      reinterpret_cast<decltype(PrCheckGenuineCartridgeW)>(GetProcAddress(module, "PrCheckGenuineCartridgeW"));
  return PrGetPrinterStatus && PrGetPrinterStatus2 && PrReleasePrinterStatus && PrCheckGenuineCartridgeA &&
         PrCheckGenuineCartridgeW;
}

void MonicoreExports::Unload() {
  // Clearing module makes a second Unload a no-op.
  if (module != nullptr) FreeLibrary(module);
  module = nullptr;
}

QueryResult Query(const MonicoreExports& api, const wchar_t* printer, BYTE* cartridge) {
  QueryResult out;
  HGLOBAL hStatus = nullptr;
  out.result = api.PrGetPrinterStatus2(printer, &hStatus, cartridge);
  out.bufferGiven = hStatus != nullptr;
  // Only a positive result is a byte count. The copy takes exactly that many bytes, embedded zeros
  // included, and then reads the terminating byte after them.
  if (hStatus != nullptr && out.result > 0) {
    const char* bytes = static_cast<const char*>(hStatus);
    out.reply.assign(bytes, static_cast<size_t>(out.result));
    out.zeroAfter = bytes[out.result] == 0;
  }
  // The buffer is released whenever a handle came back, even when the result is a failure code.
  if (hStatus != nullptr) api.PrReleasePrinterStatus(hStatus);
  return out;
}

bool IsModuleLoaded(const wchar_t* name) { return GetModuleHandleW(name) != nullptr; }
