// Starting the tray agent: directly for a printer, and at printer
// installation (trayreg.h).
#include "core/trayreg/trayreg.h"

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/runentry.h"

// The agent's full path for the driver and printer; a null name is passed on as an empty text.
std::wstring TrayAgentPath(const wchar_t* driver, const wchar_t* printer) {
  return GetDriverFile(L"V_SICN", kTrayAgentFileName, TrayRegText(driver), TrayRegText(printer));
}

std::wstring GetIconPath(const wchar_t* driver, const wchar_t* printer) {
  return GetDriverString(L"V_SICN", TrayRegText(driver), TrayRegText(printer));
}

std::wstring GetModelID(const wchar_t* driver, const wchar_t* printer) {
  return GetDriverString(L"ModelID", TrayRegText(driver), TrayRegText(printer));
}

bool Execute(const std::wstring& program, const std::wstring& commandLine) {
  return StartCmdProgram(program, commandLine);
}

// A command file is tried first. When it cannot be written, printer, port and model go straight
// onto the command line with the same remove flag, so the agent still starts.
int StartTrayIconExe(int enable, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                     const wchar_t* model) {
  CTraceScope trace(L"StartTrayIconExe");
  const std::wstring program = TrayAgentPath(driver, printer);
  if (program.empty()) {
    trace.Write(L"can't get icon path.\n");
    return 0;
  }
  CCmdLineInfo info;
  // Any nonzero enable counts as on, so enable 2 starts the agent without the remove flag.
  info.m_fRemove = enable == 0 ? 1 : 0;
  std::wstring commandFile;
  std::wstring commandLine;
  if (info.WriteCmdFile(printer, port, model)) {
    // The full path: a bare name would be looked for in the agent's current
    // folder first.
    commandFile = CmdJoinPath(info.m_szTempDir, info.m_szOutFile);
    commandLine = CmdLineWithFile(program, commandFile);
  } else {
    commandLine = CmdLineTrayletDirect(program, TrayRegText(printer), TrayRegText(port), TrayRegText(model),
                                       enable == 0);
  }
  // Checked before anything starts: a line of 519 characters is run, while one of 520 is refused
  // and logged as too long.
  const bool fits = commandLine.size() <= kMaxTrayCommandLine;
  if (!fits || !Execute(program, commandLine)) {
    trace.Write(fits ? L"Execute error\n" : L"command line too long\n");
    // Once the start has failed, nothing else will delete the file. On the direct path commandFile
    // is empty and nothing is removed.
    if (!commandFile.empty()) info.DeleteCmdFile(commandFile.c_str());
    return 0;
  }
  return 1;
}

// Unlike StartTrayIconExe, it takes the program as V_SICN states it, and trayState 0 selects the
// remove form.
int ExecuteIcon(const wchar_t* printer, const wchar_t* driver, const wchar_t* model, DWORD trayState) {
  CTraceScope trace(L"ExecuteIcon");
  const std::wstring program = GetIconPath(driver, printer);
  if (program.empty()) {
    trace.Write(L"can't get icon path.\n");
    return 0;
  }
  // The agent reads and deletes the file; a failed start deletes it here.
  return StartWithCmdFile(program, CmdTextInstallStart(TrayRegText(printer), TrayRegText(model), trayState == 0));
}
