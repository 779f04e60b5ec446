// Command-line record and parser (cmdline.h).
#include "cmdline.h"

#include "cmdfile.h"
#include "datreader.h"
#include "diaglog.h"
#include "drvfiles.h"

namespace {

bool CanOpenForReading(const std::wstring& path) {
  // All share modes are allowed, so this only tests whether the name opens and never blocks
  // another holder of the file.
  CScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid();
}

}  // namespace

CCmdLineInfo::CCmdLineInfo(const wchar_t* commandLine) {
  // A null command line leaves m_szCmdLine empty, and parsing then finds no options.
  if (commandLine != nullptr) m_szCmdLine = commandLine;
}

int CCmdLineInfo::GetOptionAt(int index, std::wstring& name, std::wstring& argument) const {
  return cmdparse::GetOptionAt<wchar_t>(m_szCmdLine, index, name, argument);
}

void CCmdLineInfo::SetOption(const wchar_t* name, const wchar_t* argument) {
  if (name == nullptr) return;
  // A null argument is treated as an empty one; a string field then becomes empty.
  cmdparse::SetOption<wchar_t>(*this, name, argument != nullptr ? argument : L"");
}

int CCmdLineInfo::ParseCommandLine() {
  CTraceScope trace(L"CCmdLineInfo::ParseCommandLine");
  // ApplyOptions returns true only when a /FU option was seen; the last /FU names the file.
  if (!cmdparse::ApplyOptions<wchar_t>(*this, m_szCmdLine, true)) {
    CompletePrinterInfo();
    CompleteModelID();
    return 1;
  }

  CCmdFile file;
  // The name as given is tried first (relative to the current folder), then the same name joined
  // to the temporary folder.
  if (!file.Read(m_szCmdFile.c_str())) {
    m_szTempDir = CmdTempFolder();
    std::wstring joined = CmdJoinPath(m_szTempDir, m_szCmdFile);
    if (!file.Read(joined.c_str())) {
      trace.Write(L"can't read command file : %s\n", m_szCmdFile.c_str());
      // DeleteCmdFile acts only on V_S*.tmp names. Options already taken from the command line
      // stay set, and nothing is completed.
      DeleteCmdFile(joined.c_str());
      return 0;
    }
  }
  // The file's options override the command line's. A /FU inside the file is
  // not followed: m_szCmdFile keeps naming the file that was read.
  m_szCmdLine = file.Text();
  // String options from the file overwrite those of the command line. A flag set on the command
  // line stays set, because flags are only ever set to 1.
  cmdparse::ApplyOptions<wchar_t>(*this, m_szCmdLine, false);

  // A Run entry starts us with the same file at every logon: keep it then.
  if (m_IconFrom == 0) {
    file.Close();
    if (cmdparse::IsCmdFileName<wchar_t>(file.FileName())) file.Remove();
    else trace.Write(L"not a command file name, kept : %s\n", file.FileName().c_str());
  }
  CompletePrinterInfo();
  CompleteModelID();
  return 1;
}

int CCmdLineInfo::CompletePrinterInfo() {
  CTraceScope trace(L"CCmdLineInfo::CompletePrinterInfo");
  // When the lookup succeeds, both names are replaced, including one that the options had already
  // supplied.
  if ((m_szDriverName.empty() || m_szPortName.empty()) && !m_szPrinterName.empty()) {
    // The spooler's record of the printer gives both names together.
    std::wstring driver, port;
    if (GetPrinterDriverAndPort(m_szPrinterName, driver, port)) {
      m_szDriverName = driver;
      m_szPortName = port;
    } else {
      trace.Write(L"can't get printer information : %s\n", m_szPrinterName.c_str());
    }
  }
  // 1 is also returned without any lookup when both names came with the options.
  return (!m_szDriverName.empty() && !m_szPortName.empty()) ? 1 : 0;
}

int CCmdLineInfo::CompleteModelID() {
  CTraceScope trace(L"CCmdLineInfo::CompleteModelID");
  // No lookup without a driver name, so an unknown driver leaves the model ID empty and returns 0.
  if (m_szModelID.empty() && !m_szDriverName.empty()) {
    m_szModelID = GetDriverString(L"ModelID", m_szDriverName, m_szPrinterName);
    if (m_szModelID.empty()) trace.Write(L"can't get ModelID : %s\n", m_szDriverName.c_str());
  }
  return m_szModelID.empty() ? 0 : 1;
}

int CCmdLineInfo::WriteCmdFile(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId) {
  CTraceScope trace(L"CCmdLineInfo::WriteCmdFile");
  // The folder is recorded so that a later DeleteCmdFile looks in the same place.
  m_szTempDir = CmdTempFolder();
  m_szOutFile.clear();
  // Null becomes empty, and BuildCmdFileText writes no empty string option, so a null omits that
  // option from the file.
  m_szPrinterName = printerName != nullptr ? printerName : L"";
  m_szPortName = portName != nullptr ? portName : L"";
  m_szModelID = modelId != nullptr ? modelId : L"";

  std::wstring text;
  // Building fails when a value is longer than kMaxArgumentChars or a line is longer than
  // kMaxCmdFileLineChars.
  if (!cmdparse::BuildCmdFileText<wchar_t>(*this, text)) {
    trace.Write(L"option too long\n");
    return 0;
  }
  std::wstring fullName;
  if (!WriteNewCmdFile(m_szTempDir, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), fullName))
    return 0;
  m_szOutFile = fullName.compare(0, m_szTempDir.size(), m_szTempDir) == 0 ? fullName.substr(m_szTempDir.size())
                                                                         : fullName.substr(fullName.rfind(L'\\') + 1);
  trace.Write(L"command file : %s\n", fullName.c_str());
  return 1;
}

int CCmdLineInfo::DeleteCmdFile(const wchar_t* name) {
  CTraceScope trace(L"CCmdLineInfo::DeleteCmdFile");
  if (name == nullptr || *name == L'\0') return 0;
  // Only our own temporary files: a command line must not be able to delete
  // any file it names.
  if (!cmdparse::IsCmdFileName<wchar_t>(name)) {
    trace.Write(L"not a command file name : %s\n", name);
    return 0;
  }
  // A name that opens as given is deleted directly; otherwise the name is looked for inside the
  // temporary folder.
  if (CanOpenForReading(name)) return DeleteFileW(name) ? 1 : 0;
  std::wstring folder = m_szTempDir.empty() ? CmdTempFolder() : m_szTempDir;
  std::wstring joined = CmdJoinPath(folder, name);
  // The join comes back empty when the result would exceed 259 characters; nothing is deleted
  // then.
  if (joined.empty()) return 0;
  return DeleteFileW(joined.c_str()) ? 1 : 0;
}
