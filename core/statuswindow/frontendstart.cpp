/*
 * Starts the front-end program for a printer. The path comes from the driver's V_SRUN setting,
 * with statrun.exe as the default. The program starts through a command file naming the printer,
 * driver, model and status window. Failures are traced and return false.
 */
#include "core/statuswindow/frontendstart.h"

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"

bool StartFrontEnd(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& modelId,
                   HWND statusWindow) {
  CTraceScope trace(L"StartFrontEnd");
  const std::wstring program = GetDriverFile(L"V_SRUN", L"statrun.exe", driverName, printerName);
  if (program.empty()) {
    trace.Write(L"Error : no front-end for %ls\n", driverName.c_str());
    return false;
  }
  // The handle as the receiver reads it back: a 32-bit decimal number.
  const auto window = static_cast<int32_t>(reinterpret_cast<INT_PTR>(statusWindow));
  const std::wstring text = CmdTextFrontEndButtons(printerName, driverName, modelId, window);
  // Only a result of exactly 1 counts as started.
  if (StartWithCmdFile(program, text) == 1) return true;
  trace.Write(L"Error : %ls did not start\n", program.c_str());
  return false;
}
