// The tray agent's logon entry of a printer (trayreg.h, foundation/runentry.h).
#include "core/trayreg/trayreg.h"

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/runentry.h"

namespace {

// Run value data of the entry, or empty when it cannot be made; the command
// file is then gone again.
std::wstring RunEntryData(const std::wstring& program, const wchar_t* printer, const wchar_t* port,
                          const wchar_t* model) {
  CTraceScope trace(L"RunEntryData");
  if (program.empty()) {
    trace.Write(L"can't get icon path.\n");
    return std::wstring();
  }
  CCmdLineInfo info;
  if (!info.WriteCmdFile(printer, port, model)) return std::wstring();
  const std::wstring file = CmdJoinPath(info.m_szTempDir, info.m_szOutFile);
  const std::wstring data = file.empty() ? std::wstring() : CmdRunEntryValue(program, file);
  // Data of 519 characters is accepted; 520 is not.
  if (data.empty() || data.size() > kMaxTrayCommandLine) {
    trace.Write(L"Run entry too long\n");
    info.DeleteCmdFile(info.m_szOutFile.c_str());
    return std::wstring();
  }
  return data;
}

}  // namespace

int IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up at run time rather than imported; a kernel32 without the export, or a failing call,
  // gives 0.
  auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process"));
  BOOL wow64 = FALSE;
  if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) return 0;
  return wow64 ? 1 : 0;
}

int RegStartupEntry(int enable, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                    const wchar_t* model) {
  CTraceScope trace(L"RegStartupEntry");
  const std::wstring name = RunValueName(TrayRegText(printer), TrayRegText(port));
  // A printer without a usable name and port has no entry to write or remove; this still reports
  // 1.
  if (name.empty()) return 1;
  const std::wstring program = TrayAgentPath(driver, printer);
  // Runs before either branch, so the old entry's command file is gone even when the new entry
  // cannot be made.
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, name, program);
  // Only exactly 1 writes; any other value, 2 included, removes the entry, unlike StartTrayIconExe
  // where any nonzero value counts as on.
  if (enable == 1) {
    WriteRunValue(name, RunEntryData(program, printer, port, model));
  } else {
    DeleteTrayRunValue(name, program);
  }
  return 1;
}

void RegStartupEntry(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model) {
  CTraceScope trace(L"RegStartupEntry(install)");
  const std::wstring name = RunValueName(TrayRegText(printer), TrayRegText(port));
  const std::wstring program = GetIconPath(driver, printer);
  if (name.empty() || program.empty()) {
    trace.Write(L"no name or no icon path\n");
    return;
  }
  const std::wstring text = CmdTextInstallRunEntry(TrayRegText(printer), TrayRegText(port), TrayRegText(model));
  // Checked before the file is written, so a too-long text leaves no file behind.
  if (!FitsFixedText(text)) {
    trace.Write(L"command file text too long\n");
    return;
  }
  CCmdFile file;
  // The count is in bytes and holds no terminator: 40 characters go out as 80 bytes.
  if (!file.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)))) return;
  const std::wstring data = CmdRunEntryValue(program, file.FileName());
  const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
  // Only after the new data is known to fit is the old entry's file deleted, so a refused entry
  // leaves the previous one intact.
  if (!FitsFixedText(data)) {
    trace.Write(L"Run entry too long\n");
    file.Remove();
    return;
  }
  // The entry replaced here no longer needs its command file.
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, name, program);
  // A value that cannot be written takes its new command file with it, so no file stays without an
  // entry.
  if (!WriteRunValue(name, data, view)) file.Remove();
}
