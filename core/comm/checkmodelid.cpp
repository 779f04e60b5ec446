/*
 * Asks the library for the printer's device ID by printer name and compares its model text with
 * the expected ModelID, exactly and case-sensitively.
 */
#include "core/comm/checkmodelid.h"

#include "core/comm/devicemodel.h"
#include "core/comm/qvapi.h"
#include "foundation/diaglog.h"

int CheckModelID(const std::wstring& printerName, const std::wstring& expectedModelId) {
  CTraceScope trace(L"CheckModelID");
  CQvApi api;
  if (!api.IsEnabled()) {
    trace.Write(L"Error : library not usable\n");
    return -1;
  }
  const std::wstring& deviceId = api.QvGetDeviceID(qvapi::kNamePrinter, printerName.c_str());
  if (deviceId.empty()) {
    const int result = api.GetBase()->GetDeviceIDResult();
    trace.Write(L"Error : no device ID (%d)\n", result);
    // A non-negative library result is still reported as -1, so only a match ever returns 1.
    return result < 0 ? result : -1;
  }
  const std::optional<std::wstring_view> model = ModelFromDeviceID(deviceId);
  const bool same = model && *model == expectedModelId;
  trace.Write(L"Model : %ls, device ID : %ls : %d\n", expectedModelId.c_str(), deviceId.c_str(), same ? 1 : -1);
  return same ? 1 : -1;
}
