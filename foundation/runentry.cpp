// The tray agent's logon entries (runentry.h).
#include "runentry.h"

#include "cmdparse.h"
#include "diaglog.h"
#include "drvfiles.h"
#include "settings.h"

namespace {

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring RunValueName(const std::wstring& printerName, const std::wstring& portName) {
  return printerName.empty() ? portName : printerName;
}

// Returns the program of a Run command. If the command starts with a quote, it is the trimmed text
// up to the closing quote, or empty when that quote is missing. Otherwise it is everything before
// the first " /". For example, "\"C:\\a b\\agent.exe\" /F x" gives "C:\\a b\\agent.exe".
std::wstring RunValueProgram(const std::wstring& data) {
  const std::wstring text = Trimmed(data);
  if (!text.empty() && text[0] == L'"') {
    const size_t close = text.find(L'"', 1);
    return close == std::wstring::npos ? std::wstring() : Trimmed(text.substr(1, close - 1));
  }
  return Trimmed(text.substr(0, text.find(L" /")));
}

// Only file names are compared, without regard to case, against the known tray agent name and then
// the file name of agentPath. An entry naming the agent in another directory therefore still
// counts.
bool StartsTrayAgent(const std::wstring& data, const std::wstring& agentPath) {
  const std::wstring program = FileNameOf(RunValueProgram(data));
  if (program.empty()) return false;
  if (SameNameNoCase(program, kTrayAgentFileName)) return true;
  const std::wstring agent = FileNameOf(agentPath);
  return !agent.empty() && SameNameNoCase(program, agent);
}

// Returns the first quoted text after the first "/F", which is matched with case. The result is
// not trimmed, and it is empty when either quote is missing.
std::wstring RunValueCmdFile(const std::wstring& data) {
  const size_t option = data.find(L"/F");
  if (option == std::wstring::npos) return std::wstring();
  const size_t open = data.find(L'"', option);
  if (open == std::wstring::npos) return std::wstring();
  const size_t close = data.find(L'"', open + 1);
  if (close == std::wstring::npos) return std::wstring();
  return data.substr(open + 1, close - open - 1);
}

// Empty when the value name is empty, the Run key cannot be opened or the value is missing. The
// read limit is kRunValueMaxBytes less one wide character.
std::wstring ReadRunValue(HKEY root, const wchar_t* runKeyPath, const std::wstring& valueName, REGSAM viewFlag) {
  CRegistryKey run;
  if (valueName.empty() || !run.Open(root, runKeyPath, KEY_QUERY_VALUE | viewFlag)) return std::wstring();
  return run.ReadString(valueName.c_str(), std::wstring(), kRunValueMaxBytes - sizeof(wchar_t));
}

bool DelOldIconRegFile(HKEY root, const wchar_t* runKeyPath, const std::wstring& valueName,
                       const std::wstring& agentPath) {
  CTraceScope trace(L"DelOldIconRegFile");
  const std::wstring data = ReadRunValue(root, runKeyPath, valueName);
  if (data.empty()) return false;
  if (!StartsTrayAgent(data, agentPath)) {
    trace.Write(L"not the tray agent's entry, kept : %ls\n", valueName.c_str());
    return false;
  }
  const std::wstring file = RunValueCmdFile(data);
  // Only the system's own command files: a damaged or foreign value must not
  // be able to delete any file it names.
  if (file.empty() || !cmdparse::IsCmdFileName<wchar_t>(file)) return false;
  // The named file must exist and must not be a directory. Otherwise nothing is deleted and no
  // trace line is written.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const bool deleted = DeleteFileW(file.c_str()) != FALSE;
  trace.Write(L"%ls : %ls\n", file.c_str(), deleted ? L"deleted" : L"not deleted");
  return deleted;
}

// A value is deleted only when its program is the tray agent. A missing value reads as empty and
// fails that test, so it is left alone.
bool DeleteTrayRunValue(const std::wstring& valueName, const std::wstring& agentPath) {
  CTraceScope trace(L"DeleteTrayRunValue");
  if (valueName.empty()) return false;
  CRegistryKey run;
  if (!run.Open(HKEY_CURRENT_USER, kRunKeyPath, kRegFullAccess)) return false;
  const std::wstring data = run.ReadString(valueName.c_str(), std::wstring(), kRunValueMaxBytes - sizeof(wchar_t));
  if (!StartsTrayAgent(data, agentPath)) {
    trace.Write(L"no tray agent entry : %ls\n", valueName.c_str());
    return false;
  }
  return run.DeleteValue(valueName.c_str());
}

// Creates the Run key when it is missing and overwrites any value of that name. The data is
// written as given, without checking that it starts the tray agent.
bool WriteRunValue(const std::wstring& valueName, const std::wstring& data, REGSAM viewFlag) {
  CTraceScope trace(L"WriteRunValue");
  if (valueName.empty()) return false;
  CRegistryKey run;
  if (!run.Create(HKEY_CURRENT_USER, kRunKeyPath, nullptr, kRegFullAccess | viewFlag)) return false;
  const bool written = run.WriteString(valueName.c_str(), data.c_str());
  trace.Write(L"%ls = %ls : %d\n", valueName.c_str(), data.c_str(), written ? 1 : 0);
  return written;
}
