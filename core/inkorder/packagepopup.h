// The package pop-up: a small window about one ink that runs low or has run
// out, with a picture of its cartridge from the driver's package bitmap
// library, a message, a button that prints the picture (to take along to a
// shop) and, when the installation has a shop link and a site number, a
// button that opens the shop page of that cartridge. The driver's ink
// monitor program shows it through PrPackagePopUp with the values of its
// parameter file.
//
//   CPackagePopUpArgs args{printer, driver, port, modelId, L"01", L"L"};
//   CallPackagePopUp(args);   // returns when the window closes
//
// While the window is open the call holds the mutex named after the printer
// and the ink (InkInstanceName) that the ink monitor policy tests before it
// starts the program again, so one pop-up per printer and ink is on screen
// across processes. The window runs on the caller's thread.
#pragma once
#include <windows.h>

#include <string>

struct CPackagePopUpArgs {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  std::wstring modelId;
  std::wstring inkNumber;  // the two digits of the ink position
  std::wstring inkStatus;  // "L" low; anything else: the ink has run out
};

// Which window a call showed.
enum class PackagePopUpForm { kNone, kPlain, kShop };

// Shows the pop-up unless something it needs is missing (each case logged);
// returns when the window has closed, with the form it showed.
PackagePopUpForm CallPackagePopUp(const CPackagePopUpArgs& args);

// The site number of the installation's shop service: ShopInfo/SiteNo of
// "VELMO\PURVEXJP.DAT" below the common application data folder, else the
// machine-wide setting (64-bit view, then 32-bit view). Empty when neither
// has one.
std::wstring ReadShopSiteNumber();
