// stmctl cmdline TEXT | --file PATH: parses TEXT as a program's command line,
// or the content of a command file, the way every program of the system does
// (following /FU, then completing driver, port and model ID from the spooler
// and the install script) and prints the option record as JSON, keys named as
// its fields. A command file named by /FU in TEXT is deleted after reading
// unless /EF is given, as a receiver would; --file leaves PATH alone.
#include <cwchar>
#include <nlohmann/json.hpp>

#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/textconv.h"

int CmdCmdLine(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  CCmdLineInfo info;
  if (wcscmp(argv[0], L"--file") == 0) {
    if (argc != 2) return Usage();
    CCmdFile file;
    if (!file.Read(argv[1])) return Fail(L"cannot read command file " + std::wstring(argv[1]));
    info.m_szCmdLine = file.Text();
  } else {
    // Arguments the shell split are joined again with single blanks.
    for (int i = 0; i < argc; ++i) info.m_szCmdLine += (i > 0 ? L" " : L"") + std::wstring(argv[i]);
  }
  const int result = info.ParseCommandLine();

  nlohmann::ordered_json out;
  out["result"] = result;
  out["m_szCmdLine"] = ToUtf8(info.m_szCmdLine);
  out["m_szTempDir"] = ToUtf8(info.m_szTempDir);
  out["m_fRemove"] = info.m_fRemove;
  out["m_fS"] = info.m_fS;
  out["m_fE"] = info.m_fE;
  out["m_fC"] = info.m_fC;
  out["m_fU"] = info.m_fU;
  out["m_szPrinterName"] = ToUtf8(info.m_szPrinterName);
  out["m_szDriverName"] = ToUtf8(info.m_szDriverName);
  out["m_szPortName"] = ToUtf8(info.m_szPortName);
  out["m_szModelID"] = ToUtf8(info.m_szModelID);
  out["m_szCmdFile"] = ToUtf8(info.m_szCmdFile);
  out["m_szOutFile"] = ToUtf8(info.m_szOutFile);
  out["m_szJob"] = ToUtf8(info.m_szJob);
  out["m_szVem"] = ToUtf8(info.m_szVem);
  out["m_fIconInstall"] = info.m_fIconInstall;
  out["m_IconFrom"] = info.m_IconFrom;
  out["m_fSpool"] = info.m_fSpool;
  out["m_hWndCaller"] = info.m_hWndCaller;
  out["m_fDP"] = info.m_fDP;
  out["m_fA"] = info.m_fA;
  out["m_szT"] = ToUtf8(info.m_szT);
  out["m_szL"] = ToUtf8(info.m_szL);
  out["m_szN"] = ToUtf8(info.m_szN);
  out["m_szIC"] = ToUtf8(info.m_szIC);
  out["m_szCN"] = ToUtf8(info.m_szCN);
  out["m_fAsmrt"] = info.m_fAsmrt;
  out["m_szTC"] = ToUtf8(info.m_szTC);
  out["m_fPpop"] = info.m_fPpop;
  out["m_szX"] = ToUtf8(info.m_szX);
  out["m_szPS"] = ToUtf8(info.m_szPS);
  out["m_fBsr"] = info.m_fBsr;
  out["m_szRP"] = ToUtf8(info.m_szRP);
  out["m_fTD"] = info.m_fTD;
  PrintJson(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return 0;
}
