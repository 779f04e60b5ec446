/*
 * Runs the genuine-cartridge check for one printer and hands its results back in the caller's
 * layouts. ProcMain works through a fixed order of steps. It checks the arguments and binds the
 * driver access module for the whole call. Then it answers a size query, resolves the driver, port
 * and ModelID, and fills the process-wide printer record. After that it checks the model and swaps
 * in the driver's resource and bitmap libraries. Only then does it run CLutrinWaitDlg and copy its
 * results out. CheckForStatusQuery calls ProcMain twice: once with no detail buffer to learn the
 * size, then with a buffer of that size and no window.
 */
#include "core/consumables/genuinecheck.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/comm/checkmodelid.h"
#include "core/comm/qvapi.h"
#include "core/consumables/csiccodes.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/drvfiles.h"
#include "foundation/recordlibraries.h"
#include "foundation/settings.h"

namespace {

// The driver access module for this call, where the system uses one.
class CCallDrvAux {
 public:
  // m_applies records whether the system uses the module, and binding is only attempted when it
  // does. Members are initialised in declaration order, so m_applies is set before m_bound reads
  // it.
  explicit CCallDrvAux(const std::wstring& printerName)
      : m_applies(DrvAuxApplies()), m_bound(m_applies && DrvAuxBindByPrinter(printerName)) {}
  // Releases only what was bound, so on a system without the module nothing happens on exit.
  ~CCallDrvAux() {
    if (m_bound) DrvAuxRelease();
  }
  // Not copyable, so exactly one object owns the binding and releases it.
  CCallDrvAux(const CCallDrvAux&) = delete;
  CCallDrvAux& operator=(const CCallDrvAux&) = delete;
  // True only when the module was required and binding did not succeed.
  bool Failed() const { return m_applies && !m_bound; }

 private:
  bool m_applies;
  bool m_bound;
};

// Builds the detail in a local object and copies it out whole. The count is 2, and entries points
// at the inline entry array inside the caller's buffer, not inside this local copy.
void WriteDetail(void* buffer, const CLutrinWaitDlg& check) {
  GenuineCheckDetail detail{};
  detail.count = 2;
  detail.entries = reinterpret_cast<GenuineCheckEntry*>(static_cast<BYTE*>(buffer) +
                                                        offsetof(GenuineCheckDetail, entry));
  detail.entry[0] = check.Entry(0);
  detail.entry[1] = check.Entry(1);
  // The caller's buffer need not be aligned.
  std::memcpy(buffer, &detail, sizeof(detail));
}

}  // namespace

LONG CCheckGenuineCartridge::ProcMain(const wchar_t* printerName, GenuineCheckResult* result, void* detail,
                                      DWORD* detailSize, int showWindow) {
  CTraceScope trace(L"CCheckGenuineCartridge::ProcMain");
  // These argument checks come before any binding, so a missing name or size pointer costs
  // nothing.
  if (printerName == nullptr || printerName[0] == L'\0') {
    trace.Write(L"Error lpFriendlyName\n");
    return csic::kNoPrinterName;
  }
  if (detailSize == nullptr) {
    trace.Write(L"Error : no size address\n");
    return csic::kNoSizeAddress;
  }
  const std::wstring printer = printerName;
  // The printer on a line of its own, as every query names it, so that a
  // reader of the log files what follows under this printer.
  trace.Write(L"Printer : %ls\n", printerName);
  trace.Write(L"Detail size %lu, window %d\n", static_cast<unsigned long>(*detailSize), showWindow);

  // The binding lasts for the rest of the call and is released on every return below.
  CCallDrvAux drvAux(printer);
  if (drvAux.Failed()) {
    trace.Write(L"Error : driver access module not bound\n");
    return csic::kNoBinding;
  }
  // Checked after binding, so even a pure size query (null detail, as CheckForStatusQuery sends)
  // fails with kNoBinding when binding fails. For example, *detailSize 0 gets 24 or 28 written
  // back with kBufferTooSmall.
  if (*detailSize < sizeof(GenuineCheckDetail) || result == nullptr || detail == nullptr) {
    *detailSize = sizeof(GenuineCheckDetail);
    trace.Write(L"Error CSIC_ERR_BUFFSIZE\n");
    return csic::kBufferTooSmall;
  }

  std::wstring driver, port;
  if (!GetPrinterDriverAndPort(printer, driver, port) || driver.empty() || !FitsFixedText(driver) ||
      port.empty() || !FitsFixedText(port)) {
    const std::wstring found = GetPrinterDriverName(printer);
    trace.Write(L"Error : driver \"%ls\", port \"%ls\"\n", found.c_str(), port.c_str());
    // A driver name that can't be found or doesn't fit counts as an unknown printer. Otherwise the
    // port is blamed, even when the combined lookup failed.
    return found.empty() || !FitsFixedText(found) ? csic::kPrinterNotFound : csic::kPortNotRead;
  }
  const std::wstring modelId = GetPrivateRegString(kDriverSettingsKey + driver, L"ModelID", printer);
  if (modelId.empty() || !FitsFixedText(modelId)) {
    trace.Write(L"Error : no ModelID for %ls\n", driver.c_str());
    return csic::kNoModelId;
  }

  CBaseInfo& info = BaseInfo();
  // Replaces the process-wide record. The library names it derives are what the next check and
  // LoadResources/LoadBitmaps use.
  info.SetPrinterInformation(printer.c_str(), driver.c_str(), port.c_str(), modelId.c_str(), nullptr, nullptr,
                             nullptr, nullptr);
  if (info.m_szResourceDll[0] == L'\0' || info.m_szBitmapDll[0] == L'\0') {
    trace.Write(L"Error : resource \"%ls\", bitmap \"%ls\"\n", info.m_szResourceDll, info.m_szBitmapDll);
    return csic::kNoLibraries;
  }

  // One binding of the library for the whole check, so the checks inside
  // share its device ID and channel list.
  CQvApi binding;
  // A negative model result is passed back unchanged as ProcMain's own result.
  const int model = CheckModelID(printer, modelId);
  if (model < 0) {
    trace.Write(L"Error : CheckModelID %d\n", model);
    return model;
  }

  // The record's previous libraries come back before these are unloaded.
  CRecordLibraries libraries;
  if (!libraries.LoadResources(info.m_szResourceDll) || !libraries.LoadBitmaps(info.m_szBitmapDll)) {
    trace.Write(L"Error : libraries not loaded\n");
    return csic::kNoLibraries;
  }

  CLutrinWaitDlg check(printerName, showWindow != 0);
  // The dialog's result is the check's code. Only kOk lets result and detail be written, so on
  // failure the caller's buffers stay as they were.
  const int error = static_cast<int>(check.DoModal());
  if (error != csic::kOk) {
    trace.Write(L"Error LutrinCSICcheck Result = %d\n", error);
    return error;
  }
  result->logoError = check.LogoError();
  result->userAnswer = check.UserAnswer();
  WriteDetail(detail, check);
  trace.Write(L"Logo error %d, answer %d\n", result->logoError, result->userAnswer);
  return csic::kOk;
}

BYTE CCheckGenuineCartridge::CheckForStatusQuery(const wchar_t* printerName) {
  CTraceScope trace(L"CCheckGenuineCartridge::CheckForStatusQuery");
  GenuineCheckResult result{};
  DWORD size = 0;
  // The first call is expected to stop at the size check, with kBufferTooSmall and a non-zero
  // size. Any other outcome means an earlier step failed, so the answer is 0.
  if (ProcMain(printerName, &result, nullptr, &size, 0) != csic::kBufferTooSmall || size == 0) return 0;
  std::vector<BYTE> detail;
  // An allocation failure answers 0 instead of letting the exception leave the status query.
  try {
    detail.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const LONG code = ProcMain(printerName, &result, detail.data(), &size, 0);
  trace.Write(L"Check %d, logo error %d\n", static_cast<int>(code), result.logoError);
  if (code != csic::kOk) return 0;
  // For example, logoError 0 gives 2 and any non-zero value gives 1.
  return result.logoError == 0 ? 2 : 1;
}
