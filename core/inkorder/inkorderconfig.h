// What a printer driver configures for ink ordering:
// - its ink order key, HKLM "Software\VELMO\<driver> IO_URL", written by the
//   driver's installer: "EnablePopup", "BorderLine", the shop links, the
//   dialog's custom texts and cartridge names;
// - its driver settings (install script): "DepExe", the ordering program,
//   and "InkTankType" of the "InkOrder" sub-key, which switches ink
//   ordering on.
//
//   CMachineKey key;
//   if (OpenInkOrderKey(driver, key)) popups = key.ReadDword(L"EnablePopup", 0);
//   BorderLines borders = ReadBorderLines(driver);
//   std::wstring shop;
//   if (GetNewInkOrderURL(L"INK_OrderURL", driver, shop)) ...
//
// Any thread. Wrong-type values read as absent.
#pragma once
#include <windows.h>

#include <string>

#include "core/inkorder/inkordertext.h"
#include "foundation/machinekey.h"

// The longest link a setting may hold; a longer one counts as none.
inline constexpr size_t kMaxLinkChars = 260;
// A link value that sends the lookup to the driver's URL library.
inline constexpr wchar_t kGoVelmoLink[] = L"GOVELMO";

// Opens the driver's ink order key: through the system registry, and when
// that fails through the driver access module when it is bound (else the
// system registry again).
bool OpenInkOrderKey(const std::wstring& driverName, CMachineKey& key);

// The border lines of the driver: "BorderLine" when it holds four numbers
// from 0 to 100, else the defaults 20, 10, 5, 0 (a value that is not such a
// list is logged).
BorderLines ReadBorderLines(const std::wstring& driverName);

// "EnablePopup" of the driver's ink order key; 0 when missing.
DWORD ReadDriverEnablePopup(const std::wstring& driverName);

// A link of the driver's ink order key ("INK_OrderURL", "INK_SmartURL",
// "INK_IntroURL"). True when it is not empty; a value longer than
// kMaxLinkChars reads as empty.
bool GetNewInkOrderURL(const wchar_t* valueName, const std::wstring& driverName, std::wstring& link);
bool GetSmrtPurvexIntroURL(const wchar_t* valueName, const std::wstring& driverName, std::wstring& link);

// The driver setting of the printer's driver below its "InkOrder" sub-key
// ("InkTankType"). True when not empty.
bool GetInkTankType(const wchar_t* valueName, const std::wstring& printerName, std::wstring& text);
// The same for a driver by name, with the printer's settings when a printer
// name is given.
std::wstring InkOrderSetting(const wchar_t* valueName, const std::wstring& driverName,
                             const std::wstring& printerName);
