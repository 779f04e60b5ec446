// The ink order dialog's entry and the same-driver start (inkorderlaunch.h).
#include "core/inkorder/inkorderlaunch.h"

#include <winspool.h>

#include "core/controls/metercontrols.h"
#include "core/inkorder/inkorder.h"
#include "core/inkorder/inkorderconfig.h"
#include "core/inkorder/inkorderdialog.h"
#include "core/trayreg/trayreg.h"
#include "foundation/baseinfo.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/printerlist.h"
#include "foundation/recordlibraries.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"

namespace {

// The ink meter classes registered in a module for the life of a scope.
class CScopedMeterClasses {
 public:
  // The constructor registers the ink meter classes in the module and the destructor unregisters
  // them, so every return after this point leaves nothing registered. Copying is deleted so that
  // the classes are unregistered only once.
  explicit CScopedMeterClasses(HMODULE module) : m_module(module) { RegisterMeterClasses(module); }
  ~CScopedMeterClasses() { UnregisterMeterClasses(m_module); }
  CScopedMeterClasses(const CScopedMeterClasses&) = delete;
  CScopedMeterClasses& operator=(const CScopedMeterClasses&) = delete;

 private:
  HMODULE m_module;
};

// True only for a non-empty path that names an existing entry that is not a directory. An empty
// path counts as missing whatever the attribute query answers.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}


bool HoldsQuote(const std::wstring& text) { return text.find(L'"') != std::wstring::npos; }

// The printer's monitoring key, made with its defaults when it has none.
std::wstring TargetKey(const InkOrderCall& call) {
  CTraceScope trace(L"TargetKey");
  wchar_t path[kMaxText] = {};
  // When the printer already has a monitoring key, its path is returned and no default is created.
  if (GetTargetPrnKey(call.printerName.c_str(), false, path, kMaxText) == kTargetFound) return path;
  trace.Write(L"GetTargetPrinterKey : error\n");
  // With no key yet, defaults are created from the call's four names and the lookup is repeated.
  // Only a result of 1 counts as created, and the empty string stands for failure at either step.
  if (CreateDefaultRegistry(call.printerName.c_str(), call.driverName.c_str(), call.modelId.c_str(),
                            call.portName.c_str()) != 1) {
    trace.Write(L"CreateDefaultRegistry : error\n");
    return std::wstring();
  }
  return GetTargetPrnKey(call.printerName.c_str(), false, path, kMaxText) == kTargetFound ? path : L"";
}

}  // namespace

INT_PTR ExpInkOrderDoModal(HMODULE resources, const InkOrderExpInfo* request) {
  CTraceScope trace(L"ExpInkOrderDoModal");
  // Returns before anything is registered or loaded, so the early end value needs no clean-up.
  if (resources == nullptr || request == nullptr) return kInkOrderDialogEnd;
  // Declared before `libraries` and `dialog`, so it is destroyed after both. The meter classes
  // stay registered until the dialog object is gone.
  CScopedMeterClasses classes(resources);
  CBaseInfo& info = BaseInfo();
  // Fills the shared record that the dialog, `ShopLink` and `CallInkOrder2` read. A negative
  // result ends here, and the classes are unregistered as the scope unwinds.
  if (info.SetPrinterInformation(request->printerName.c_str(), request->driverName.c_str(),
                                 request->portName.c_str(), request->modelId.c_str(), nullptr, nullptr, nullptr,
                                 nullptr) < 0) {
    trace.Write(L"Error : the printer cannot be served\n");
    return kInkOrderDialogEnd;
  }
  CRecordLibraries libraries;
  libraries.UseResources(resources);
  // The bitmap library is loaded only when the record names one. It stays loaded as long as
  // `libraries` lives, which is the whole dialog run.
  if (info.m_szBitmapDll[0] != L'\0') libraries.LoadBitmaps(info.m_szBitmapDll);

  CInkOrderDialog dialog(resources, info.m_hBitmapInstance);
  if (!dialog.Build(*request)) {
    trace.Write(L"Error : ReBuildOrderInfo\n");
    return kInkOrderDialogEnd;
  }
  // The dialog's end value is passed back unchanged.
  const INT_PTR result = dialog.DoModal();
  trace.Write(L"result %d\n", static_cast<int>(result));
  return result;
}

INT_PTR CInkOrderDlgCall::DoModal(const std::wstring& resourceLibrary, const InkOrderExpInfo& request) {
  CTraceScope trace(L"CInkOrderDlgCall::DoModal");
  // An empty name yields a null module without trying to load anything. The module is released
  // only after `ExpInkOrderDoModal` has returned.
  CScopedModule resources(resourceLibrary.empty() ? nullptr : LoadModuleSafely(resourceLibrary));
  if (!resources) {
    trace.Write(L"Error : %ls does not load\n", resourceLibrary.c_str());
    return kInkOrderDialogEnd;
  }
  return ExpInkOrderDoModal(resources.Get(), &request);
}

InkOrderCallEnd CallInkOrder2(const InkOrderCall& call) {
  CTraceScope trace(L"CallInkOrder2");
  // All four names must be non-empty, and `IsMyTargetPrinter` must answer 1, before any key, mutex
  // or dialog work starts.
  if (call.printerName.empty() || call.modelId.empty() || call.driverName.empty() || call.portName.empty() ||
      IsMyTargetPrinter(call.printerName.c_str(), 1) != 1) {
    trace.Write(L"not the ordering program of %ls\n", call.printerName.c_str());
    return InkOrderCallEnd::kNotForCaller;
  }
  const std::wstring keyPath = TargetKey(call);
  const std::wstring instance = InkOrderInstanceName(keyPath, OwnProgramPath());
  // The mutex name is derived from the key path and this program's path. An empty name ends the
  // call before any mutex exists.
  if (instance.empty()) return InkOrderCallEnd::kNoTargetKey;
  // Creating and then asking closes the gap between two programs that test
  // first and create afterwards: exactly one of them creates the mutex.
  CScopedHandle mutex(CreateMutexW(nullptr, FALSE, instance.c_str()));
  // A null handle also counts as already showing. The handle is held until this function returns,
  // which is after the dialog closes, so a second call for the same instance name gets
  // kAlreadyShowing meanwhile.
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    trace.Write(L"Mutex Name : %ls exists\n", instance.c_str());
    return InkOrderCallEnd::kAlreadyShowing;
  }

  // The mode must match one of the five texts exactly. For example, "menu" in lower case yields
  // kUnknownMode.
  const std::optional<InkOrderType> type = OrderTypeFromText(call.orderMode);
  if (!type) {
    trace.Write(L"Error : mode %ls\n", call.orderMode.c_str());
    return InkOrderCallEnd::kUnknownMode;
  }
  InkOrderExpInfo request;
  request.printerName = call.printerName;
  request.driverName = call.driverName;
  request.portName = call.portName;
  request.modelId = call.modelId;
  request.orderType = static_cast<int32_t>(*type);
  // A menu order passes no ink-left text. Automatic orders pass the caller's text on unchanged.
  request.inkRemain = *type == InkOrderType::kMenu ? std::wstring() : call.inkLeft;
  request.notifyCodes = call.notifyCodes;
  request.inkCodes = call.inkCodes;
  // The order link comes from the driver's settings and the tank type from the printer's. A
  // failure in either ends the call before any library is loaded.
  if (!GetNewInkOrderURL(L"INK_OrderURL", call.driverName, request.orderLink))
    return InkOrderCallEnd::kNoOrderLink;
  if (!GetInkTankType(L"InkTankType", call.printerName, request.inkTankType)) {
    trace.Write(L"After GetInkTankType\n");
    return InkOrderCallEnd::kNoInkTankType;
  }
  // Read from the shared record, which is why that record must already be filled for this printer.
  const std::wstring resources = BaseInfo().m_szResourceDll;
  if (resources.empty()) return InkOrderCallEnd::kNoResources;
  // Only a negative dialog result maps to kNoResources. Any other value reports kShown.
  return CInkOrderDlgCall::DoModal(resources, request) < 0 ? InkOrderCallEnd::kNoResources : InkOrderCallEnd::kShown;
}

int ExecuteInkOrderWithSameDrivers(const std::wstring& driverName, const std::wstring& modelId,
                                   const std::wstring& mode) {
  CTraceScope trace(L"ExecuteInkOrderWithSameDrivers");
  // Only mode "MENU" with a driver name starts anything. Every other case returns 0 programs
  // started.
  if (mode != L"MENU" || driverName.empty()) return 0;
  const std::wstring program = OwnProgramPath();
  if (program.empty()) return 0;
  const std::wstring shop = GetPrivateRegStringByDriver(kDriverSettingsKey + driverName, L"SMRT_PURVEX", driverName);
  // Whether the driver's shop file exists decides which command-line form each started program
  // gets.
  const bool smart = FileExists(shop);

  DWORD count = 0;
  // `count` is the number of entries the byte buffer holds, read below as PRINTER_INFO_2W records.
  const std::vector<BYTE> list = EnumerateLocalPrinters(&count);
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list.data());
  int started = 0;
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W& printer = printers[i];
    // Printers with no driver or no name are skipped. The driver name must match exactly, and the
    // comparison is case-sensitive.
    if (printer.pDriverName == nullptr || printer.pPrinterName == nullptr || driverName != printer.pDriverName)
      continue;
    const std::wstring name = printer.pPrinterName;
    // A printer with no port is given an empty port text rather than being skipped.
    const std::wstring port = printer.pPortName != nullptr ? printer.pPortName : L"";
    // A double quote would end a quoted option early and let the rest of the
    // name pass as options of its own.
    if (HoldsQuote(name) || HoldsQuote(port) || HoldsQuote(driverName) || HoldsQuote(modelId)) {
      trace.Write(L"Error : skipped, a name holds a double quote : %ls\n", name.c_str());
      continue;
    }
    const std::wstring commandLine = CmdLineSameDriverInkOrder(program, smart, mode, name, port, driverName, modelId);
    trace.Write(L"Execute - %ls\n", commandLine.c_str());
    // A printer whose program fails to start is traced and the loop goes on. Only successful
    // starts are counted.
    if (StartCmdProgram(program, commandLine)) {
      trace.Write(L"success execute.\n");
      ++started;
    }
  }
  return started;
}
