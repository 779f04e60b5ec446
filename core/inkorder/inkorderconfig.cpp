// The driver's ink order configuration (inkorderconfig.h).
#include "core/inkorder/inkorderconfig.h"

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/settings.h"

namespace {

// `link` is cleared first, so each false return leaves it empty. Failure cases are an empty driver
// name, a key that cannot be opened, an empty value, or a value over the limit.
bool ReadLink(const wchar_t* valueName, const std::wstring& driverName, std::wstring& link) {
  CTraceScope trace(L"ReadLink");
  link.clear();
  CMachineKey key;
  if (driverName.empty() || !OpenInkOrderKey(driverName, key)) {
    trace.Write(L"can't open resigtry. (%ls)\n", valueName);
    return false;
  }
  std::wstring value = key.ReadString(valueName);
  if (value.empty()) {
    trace.Write(L"can't query value resigtry. (%ls)\n", valueName);
    return false;
  }
  // A value of exactly 260 characters is accepted; one of 261 is rejected.
  if (value.size() > kMaxLinkChars) {
    trace.Write(L"Error : %ls longer than %u characters\n", valueName, static_cast<unsigned>(kMaxLinkChars));
    return false;
  }
  link = value;
  return true;
}

}  // namespace

bool OpenInkOrderKey(const std::wstring& driverName, CMachineKey& key) {
  // An empty driver name fails before any key path is built.
  if (driverName.empty()) return false;
  return key.OpenDirectFirst(InkOrderKeyPath(driverName).c_str());
}

BorderLines ReadBorderLines(const std::wstring& driverName) {
  CTraceScope trace(L"ReadBorderLines");
  BorderLines borders = kDefaultBorderLines;
  CMachineKey key;
  // A missing key keeps the defaults.
  if (!OpenInkOrderKey(driverName, key)) return borders;
  const std::wstring value = key.ReadString(L"BorderLine");
  // An absent value is not logged; only a value that is present but fails to parse is reported.
  if (!value.empty() && !ParseBorderLines(value, borders))
    trace.Write(L"Error : BorderLine \"%ls\" is not four numbers 0-100; 20,10,5,0 taken\n", value.c_str());
  return borders;
}

DWORD ReadDriverEnablePopup(const std::wstring& driverName) {
  CMachineKey key;
  // Returns 0 when the key cannot be opened or the value is absent.
  return OpenInkOrderKey(driverName, key) ? key.ReadDword(L"EnablePopup", 0) : 0;
}

// This and the next function both go through ReadLink, so they share the same emptiness and length
// rules.
bool GetNewInkOrderURL(const wchar_t* valueName, const std::wstring& driverName, std::wstring& link) {
  return ReadLink(valueName, driverName, link);
}

bool GetSmrtPurvexIntroURL(const wchar_t* valueName, const std::wstring& driverName, std::wstring& link) {
  return ReadLink(valueName, driverName, link);
}

// The value is read per printer when a printer name is given, else by driver. A text that fails
// FitsFixedText reads as empty, the same as an absent value.
std::wstring InkOrderSetting(const wchar_t* valueName, const std::wstring& driverName,
                             const std::wstring& printerName) {
  if (driverName.empty()) return std::wstring();
  const std::wstring keyPath = kDriverSettingsKey + driverName + L"\\InkOrder";
  std::wstring text = printerName.empty() ? GetPrivateRegStringByDriver(keyPath, valueName, driverName)
                                          : GetPrivateRegString(keyPath, valueName, printerName);
  return FitsFixedText(text) ? text : std::wstring();
}

bool GetInkTankType(const wchar_t* valueName, const std::wstring& printerName, std::wstring& text) {
  // An empty printer name gives false without reading anything. Otherwise the printer's driver
  // name is looked up first.
  text = printerName.empty() ? std::wstring()
                             : InkOrderSetting(valueName, GetPrinterDriverName(printerName), printerName);
  return !text.empty();
}
