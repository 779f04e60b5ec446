// The driver's URL library (govelmourl.h).
#include "core/inkorder/govelmourl.h"

#include <cwchar>

#include "core/inkorder/inkorderconfig.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"

namespace {

// Returns everything before the last slash or backslash. A path with neither gives an empty
// folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The library must lie beside the data file: a bare file name only.
bool IsBareFileName(const std::wstring& name) {
  // For example, "gv.dll" passes, while "", "..", "sub\\gv.dll" and "C:gv.dll" fail.
  return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

}  // namespace

// The driver files give the data file. The model name and library name are read from it, the
// library is loaded from the data file's folder, and GV_GetURLW produces the text. `link` is
// cleared first, so it stays empty on every false return.
bool CGoVelmoUrl::GetGoVelmoUrl(const std::wstring& printerName, const std::wstring& driverName, DWORD category,
                                const std::wstring& additional, std::wstring& link) {
  CTraceScope trace(L"CGoVelmoUrl::GetGoVelmoUrl");
  link.clear();
  CDriverFiles files;
  // A printer name, when given, picks the driver files; only an empty printer name falls back to a
  // lookup by driver name.
  const bool found = printerName.empty() ? GetDriverFilesByDriver(driverName, files)
                                         : GetDriverFilesByPrinter(printerName, files);
  if (!found || files.dataFile.empty()) {
    trace.Write(L"Error : no driver data file\n");
    return false;
  }
  std::wstring model = ReadIniText(files.dataFile, kDriverInfoSection, L"ModelNameI");
  // When "ModelNameI" is absent or empty, the driver's own section supplies "DeviceName" instead.
  if (model.empty()) model = ReadIniText(files.dataFile, driverName.c_str(), L"DeviceName");
  const std::wstring libraryName = ReadIniText(files.dataFile, kDriverInfoSection, L"GoVelmoModuleI");
  if (model.empty() || !IsBareFileName(libraryName)) {
    trace.Write(L"Error : model name \"%ls\", library \"%ls\"\n", model.c_str(), libraryName.c_str());
    return false;
  }
  // `library` is unloaded when it leaves scope. That happens after the text below has been freed,
  // which matters because GV_freeW lives inside that library.
  CScopedModule library(LoadModuleSafely(FolderOf(files.dataFile) + L"\\" + libraryName));
  if (!library) return false;
  auto getUrl = reinterpret_cast<PFN_GV_GetURLW>(GetProcAddress(library.Get(), "GV_GetURLW"));
  // GV_freeW is optional; when the library does not export it, the text is released with
  // GlobalFree instead.
  auto freeUrl = reinterpret_cast<PFN_GV_freeW>(GetProcAddress(library.Get(), "GV_freeW"));
  if (getUrl == nullptr) {
    trace.Write(L"Error : %ls has no GV_GetURLW\n", libraryName.c_str());
    return false;
  }

  LPWSTR text = nullptr;
  // An empty `additional` is passed as null, not as an empty string.
  const int length = getUrl(category, model.c_str(), additional.empty() ? nullptr : additional.c_str(), &text);
  trace.Write(L"GV_GetURLW(%lu, %ls) : %d\n", static_cast<unsigned long>(category), model.c_str(), length);
  bool ok = false;
  if (length > 0 && text != nullptr) {
    // The text ends at its terminating zero, whatever length came with it;
    // one that runs past the longest link is not read any further.
    const size_t chars = wcsnlen(text, kMaxLinkChars + 1);
    // wcsnlen reads at most kMaxLinkChars + 1 characters. A result of 261 therefore means no
    // terminator was found within the limit, and the link is rejected. A text of 0 characters
    // gives false even when the reported length is positive.
    if (chars > kMaxLinkChars) {
      trace.Write(L"Error : link longer than %u characters\n", static_cast<unsigned>(kMaxLinkChars));
    } else if (chars > 0) {
      link.assign(text, chars);
      ok = true;
    }
  }
  // The text is released on every path where the library set it, including rejected links.
  if (text != nullptr) {
    if (freeUrl != nullptr) freeUrl(text);
    else GlobalFree(text);
  }
  return ok;
}
