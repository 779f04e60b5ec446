/*
 * Shows the package pop-up. It checks the arguments, the driver binding and the ink monitor's
 * per-user switch, takes the named mutex for the printer and ink, and loads the model's package
 * libraries. It then fills a CPackageFrameContext and runs the shop form when the site number,
 * link template, shop dialog and ink table all exist, else the plain form. Binding, mutex and
 * libraries are scoped objects held until the window closes. ReadShopSiteNumber tries a data file
 * first, then the registry.
 */
#include "core/inkorder/packagepopup.h"

#include <shlobj.h>

#include "core/consumables/icjpkey.h"
#include "core/consumables/inkmonitor.h"
#include "core/inkorder/packageframe.h"
#include "core/inkorder/packageres.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/recordlibraries.h"
#include "foundation/resstring.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

constexpr wchar_t kShopInfoFile[] = L"\\VELMO\\PURVEXJP.DAT";
constexpr wchar_t kShopInfoSection[] = L"ShopInfo";
constexpr wchar_t kSiteNumberValue[] = L"SiteNo";
constexpr wchar_t kShopKey[] = L"software\\VELMO\\PURVEX_JP";
// A site number is a short code; a longer value is not one.
constexpr DWORD kMaxSiteNumberBytes = kMaxText * sizeof(wchar_t);

// The package libraries of the printer's model: the model's RESDLL and
// BMPDLL in the install folder. Both must be named and load.
bool LoadPackageLibraries(const CPackagePopUpArgs& args, CRecordLibraries& libraries) {
  CTraceScope trace(L"LoadPackageLibraries");
  const std::wstring installDir = GetInstallDirectory(args.driverName, args.printerName);
  std::wstring model = GetDriverString(L"ModelID", args.driverName, args.printerName);
  // The driver's model ID wins; the caller's is used only when the driver gives none.
  if (model.empty()) model = args.modelId;
  const std::wstring profile = GetModelDataFile(args.driverName, model, args.printerName);
  if (installDir.empty() || profile.empty()) {
    trace.Write(L"error : no install folder or profile\n");
    return false;
  }
  // Both library names come from the profile's section named by the model ID.
  const std::wstring resourceName = ReadIniText(profile, model.c_str(), L"RESDLL");
  const std::wstring bitmapName = ReadIniText(profile, model.c_str(), L"BMPDLL");
  if (resourceName.empty() || bitmapName.empty()) {
    trace.Write(L"error : RESDLL or BMPDLL missing\n");
    return false;
  }
  if (!libraries.LoadResources(installDir + resourceName) || !libraries.LoadBitmaps(installDir + bitmapName)) {
    trace.Write(L"error : LoadLibrary %s / %s\n", resourceName.c_str(), bitmapName.c_str());
    return false;
  }
  return true;
}

bool AllGiven(const CPackagePopUpArgs& args) {
  for (const std::wstring* text : {&args.printerName, &args.driverName, &args.portName, &args.modelId,
                                   &args.inkNumber, &args.inkStatus}) {
    // Every argument is required: one empty or unfitting text is enough for the call to show
    // nothing.
    if (text->empty() || !FitsFixedText(*text)) return false;
  }
  return IsIcJpInkNumber(args.inkNumber.c_str());
}

bool HasResource(HINSTANCE module, LPCWSTR type, int id) {
  return FindResourceW(module, MAKEINTRESOURCEW(id), type) != nullptr;
}

std::wstring SiteNumberOfKey(REGSAM view) {
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kShopKey, KEY_QUERY_VALUE | view)) return {};
  // The read is capped at kMaxSiteNumberBytes; a missing key or value yields an empty string.
  return key.ReadString(kSiteNumberValue, std::wstring(), kMaxSiteNumberBytes);
}

}  // namespace

std::wstring ReadShopSiteNumber() {
  CTraceScope trace(L"ReadShopSiteNumber");
  wchar_t folder[MAX_PATH] = {};
  // The file is used only when it exists and its SiteNo is non-empty; otherwise the registry is
  // asked.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    const std::wstring file = std::wstring(folder) + kShopInfoFile;
    if (FitsFixedText(file) && IsExistingFile(file)) {
      std::wstring site = ReadIniText(file, kShopInfoSection, kSiteNumberValue);
      if (!site.empty()) return site;
    }
  }
  std::wstring site = SiteNumberOfKey(KEY_WOW64_64KEY);
  // The 32-bit view is asked only when the 64-bit view has no value.
  if (site.empty()) site = SiteNumberOfKey(KEY_WOW64_32KEY);
  return site;
}

PackagePopUpForm CallPackagePopUp(const CPackagePopUpArgs& args) {
  CTraceScope trace(L"CallPackagePopUp");
  if (!AllGiven(args)) {
    trace.Write(L"error : argument missing\n");
    return PackagePopUpForm::kNone;
  }
  // The binding lives until the function returns, so it outlasts the window.
  CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, args.driverName);
  if (!binding.IsBound()) {
    trace.Write(L"error : driver access module\n");
    return PackagePopUpForm::kNone;
  }

  wchar_t monitorKey[kMaxText] = {};
  // Any result other than kTargetFound ends the call without a window.
  if (GetTargetPrnKey(args.printerName.c_str(), false, monitorKey, kMaxText) != kTargetFound) {
    trace.Write(L"Open error : HKCU IC_JP\n");
    return PackagePopUpForm::kNone;
  }
  {
    CRegistryKey user;
    if (!user.Open(HKEY_CURRENT_USER, IcJpUserKey(monitorKey).c_str())) {
      trace.Write(L"Open error : HKCU IC_JP\n");
      return PackagePopUpForm::kNone;
    }
    // A value of 1 turns the pop-up off; a missing value reads as 0.
    if (user.ReadDword(kIcJpDisable, 0) == 1) {
      trace.Write(L"IC_JP Disable\n");
      return PackagePopUpForm::kNone;
    }
  }

  // Creating the mutex decides: a second caller finds it existing, so two
  // pop-ups of one ink can never both go ahead.
  const std::wstring instance = InkInstanceName(args.printerName, args.inkNumber);
  CScopedHandle mutex(CreateMutexW(nullptr, FALSE, instance.c_str()));
  if (!mutex) {
    trace.Write(L"CreateMutex failed !!\n");
    return PackagePopUpForm::kNone;
  }
  // GetLastError is read right after CreateMutexW, so this sees its result; the handle is still
  // closed by scope.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    trace.Write(L"OpenMutex success !!\n");
    return PackagePopUpForm::kNone;
  }

  // The package resource library is the current resource module while the
  // pop-up runs; the caller's comes back on every path.
  CRecordLibraries libraries;
  if (!LoadPackageLibraries(args, libraries)) return PackagePopUpForm::kNone;

  CPackageFrameContext context;
  context.printerName = args.printerName;
  context.driverName = args.driverName;
  context.portName = args.portName;
  context.modelId = args.modelId;
  context.inkNumber = args.inkNumber;
  // Only exactly "L" counts as low; for example "E" or "l" mark the ink as run out, which disables
  // printing.
  context.inkEnd = args.inkStatus != L"L";
  context.monitorKey = monitorKey;
  context.resources = libraries.Resources();
  // The picture library handle comes from the shared printer record, not from libraries.
  context.bitmaps = BaseInfo().m_hBitmapInstance;
  context.siteNumber = ReadShopSiteNumber();
  context.linkTemplate = LoadResourceString(libraries.Resources(), IDS_PACKAGE_LINK);

  // All four must be present for the shop form; if any one is missing, the plain form is shown.
  if (!context.siteNumber.empty() && !context.linkTemplate.empty() &&
      HasResource(libraries.Resources(), RT_DIALOG, IDD_PACKAGE_POPUP_SHOP) &&
      HasResource(libraries.Resources(), RT_RCDATA, IDR_PACKAGE_INK_TABLE)) {
    trace.Write(L"Execute PURVEX Version 2\n");
    CMainFrame2 frame(context);
    // DoModal's exit value is not used; the result tells only which form ran.
    frame.DoModal();
    return PackagePopUpForm::kShop;
  }
  trace.Write(L"Execute PURVEX Version 1\n");
  CMainFrame frame(context);
  frame.DoModal();
  return PackagePopUpForm::kPlain;
}
