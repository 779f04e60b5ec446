// Waiting for the driver installation's ink order key (trayreg.h).
#include "core/trayreg/trayreg.h"

#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/settings.h"

namespace {

constexpr int kInkOrderRetries = 3;
constexpr DWORD kInkOrderRetryMs = 1000;

bool ReadableDirectly(const std::wstring& path) {
  CRegistryKey key;
  return key.Open(HKEY_LOCAL_MACHINE, path.c_str());
}

}  // namespace

bool CheckInkOrderReg(const wchar_t* driver) {
  CTraceScope trace(L"CheckInkOrderReg");
  const std::wstring path = InkOrderKeyPath(TrayRegText(driver));
  if (ReadableDirectly(path)) return true;
  CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, TrayRegText(driver));
  if (DrvAuxKeyOpens(path)) return true;
  // A driver installation may still be writing its keys.
  for (int attempt = 1; attempt <= kInkOrderRetries; ++attempt) {
    trace.Write(L"Wait 1000ms x %d.\n", attempt);
    Sleep(kInkOrderRetryMs);
    if (DrvAuxKeyOpens(path)) return true;
  }
  trace.Write(L"no ink order key : %ls\n", path.c_str());
  return false;
}
