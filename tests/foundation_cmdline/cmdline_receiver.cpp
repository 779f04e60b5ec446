// Started by the program start tests: parses its own command line as every
// receiver of the system does and writes what it found, one "key=value" line
// each (UTF-16LE), to the file named by CMDLINE_RECEIVER_OUT.
#include <windows.h>

#include <string>

#include "foundation/cmdline.h"

int wmain() {
  wchar_t out[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"CMDLINE_RECEIVER_OUT", out, MAX_PATH) == 0) return 2;
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);

  CCmdLineInfo info(GetCommandLineW());
  int result = info.ParseCommandLine();
  std::wstring text = L"module=" + std::wstring(module) + L"\nresult=" + std::to_wstring(result) +
                      L"\nprinter=" + info.m_szPrinterName + L"\nport=" + info.m_szPortName + L"\nmodel=" +
                      info.m_szModelID + L"\ncmdfile=" + info.m_szCmdFile + L"\n";
  HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return 0;
}
