/*
 * Reads the service call text stored under the printer's name, or its port, in kStmDataKey of
 * HKEY_CURRENT_USER, and shows it in an information box. An empty name, a missing key or a missing
 * value gives empty text and no box.
 */
#include "core/statuswindow/servicecall.h"

#include "foundation/diaglog.h"
#include "foundation/settings.h"

namespace {
// Far more than a message box shows; a larger value is not a message.
constexpr DWORD kMaxTextBytes = 64 * 1024;
}  // namespace

std::wstring ReadServiceCallText(const std::wstring& printerOrPort) {
  if (printerOrPort.empty()) return std::wstring();
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, kStmDataKey)) return std::wstring();
  // The value is read up to kMaxTextBytes; the default is empty.
  return key.ReadString(printerOrPort.c_str(), std::wstring(), kMaxTextBytes);
}

bool ShowServiceCall(HWND owner, const std::wstring& printerOrPort) {
  CTraceScope trace(L"ShowServiceCall");
  const std::wstring text = ReadServiceCallText(printerOrPort);
  trace.Write(L"Service call text : %u characters\n", static_cast<unsigned>(text.size()));
  if (text.empty()) return false;
  MessageBoxW(owner, text.c_str(), L"Service Call Error!", MB_OK | MB_ICONINFORMATION);
  return true;
}
