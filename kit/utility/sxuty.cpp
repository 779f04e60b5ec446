// Utility library of the Sample Inkjet Driver: the maintenance entry points
// that the status monitor offers as trouble-shooting help. It shows nothing;
// each call is appended to a journal so tests can see what was called with
// which arguments, and what UtIsSupportTypeW answers is set per process
// through the environment (see README.md).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "../common/kitjournal.h"

namespace {

// Environment text; `present` tells a variable set to empty text from an
// unset one. Longer than 1024 characters counts as unset.
std::wstring EnvText(const wchar_t* name, bool* present) {
  wchar_t buffer[1025];
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(name, buffer, 1025);
  if (n == 0) {
    *present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return std::wstring();
  }
  *present = n <= 1024;
  return *present ? std::wstring(buffer, n) : std::wstring();
}

// Argument text of a journal line: "(null)" for a null pointer, else the
// text cut at 259 characters like the monitor's fixed buffers.
std::wstring Arg(const wchar_t* text) {
  if (text == nullptr) return L"(null)";
  size_t n = wcsnlen(text, 259);
  return std::wstring(text, n);
}

// One line per call: "<Function> <arg>|<arg>|..." in UTF-8.
void Journal(const wchar_t* function, const std::wstring& args) {
  kitjournal::AppendLine(L"SXUTY_JOURNAL", L"Local\\SampleInkjetUtilityJournal",
                         kitjournal::Utf8(std::wstring(function) + L" " + args) + "\n");
}

std::wstring FourArgs(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
  return Arg(a) + L"|" + Arg(b) + L"|" + Arg(c) + L"|" + Arg(d);
}

// Whether SXUTY_SUPPORT lists the type: a comma-separated list of decimal
// numbers, or "all". Unset: every type is supported.
bool TypeSupported(int type) {
  bool present = false;
  std::wstring list = EnvText(L"SXUTY_SUPPORT", &present);
  if (!present) return true;
  if (list == L"all") return true;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(L',', pos);
    std::wstring item = list.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
    wchar_t* end = nullptr;
    long value = wcstol(item.c_str(), &end, 10);
    if (!item.empty() && end != nullptr && *end == L'\0' && value == type) return true;
    if (comma == std::wstring::npos) break;
    pos = comma + 1;
  }
  return false;
}

// A maintenance function: one journal line, then, when SXUTY_HOLD names an
// event, the call waits for it (at most ten minutes) and journals "<name>
// done" before it returns, so a test can hold a call as long as it likes.
int Maintenance(const wchar_t* function, const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
  Journal(function, FourArgs(a, b, c, d));
  bool present = false;
  const std::wstring hold = EnvText(L"SXUTY_HOLD", &present);
  if (hold.empty()) return 1;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, hold.c_str());
  if (event != nullptr) {
    WaitForSingleObject(event, 10 * 60 * 1000);
    CloseHandle(event);
  }
  Journal(function, L"done");
  return 1;
}

}  // namespace

// Exported through the .def files only, so each variant of the library
// exports exactly the entry points its .def lists.
extern "C" {

BOOL WINAPI UtIsSupportTypeW(const wchar_t* printerName, const wchar_t* driverName, int type) {
  BOOL answer = TypeSupported(type) ? TRUE : FALSE;
  Journal(L"UtIsSupportTypeW", Arg(printerName) + L"|" + Arg(driverName) + L"|" + std::to_wstring(type) + L" => " +
                                   std::to_wstring(answer));
  return answer;
}

int WINAPI UtInkReplacementW(const wchar_t* printerName, const wchar_t* driverName,
                                                   const wchar_t* portName, const wchar_t* modelId) {
  Journal(L"UtInkReplacementW", FourArgs(printerName, driverName, portName, modelId));
  return 1;
}

int WINAPI WndInkReplacementW(const wchar_t* printerName, const wchar_t* driverName,
                                                    const wchar_t* portName, const wchar_t* modelId, WORD param) {
  Journal(L"WndInkReplacementW", FourArgs(printerName, driverName, portName, modelId) + L"|" + std::to_wstring(param));
  return 1;
}

int WINAPI UtSetupfromStmW(const wchar_t* printerName, const wchar_t* driverName,
                                                 const wchar_t* portName, const wchar_t* modelId) {
  Journal(L"UtSetupfromStmW", FourArgs(printerName, driverName, portName, modelId));
  return 1;
}

int WINAPI WndMethodPaperJamW(const wchar_t* printerName, const wchar_t* driverName,
                                                    const wchar_t* portName, const wchar_t* modelId) {
  Journal(L"WndMethodPaperJamW", FourArgs(printerName, driverName, portName, modelId));
  return 1;
}

// The tray menu's utility functions: printer name and three further texts.
int WINAPI UtPrintNozzleTestPatternW(const wchar_t* printerName, const wchar_t* text2, const wchar_t* text1,
                                     const wchar_t* text3) {
  return Maintenance(L"UtPrintNozzleTestPatternW", printerName, text2, text1, text3);
}

int WINAPI UtCleanHeadW(const wchar_t* printerName, const wchar_t* text2, const wchar_t* text1,
                        const wchar_t* text3) {
  return Maintenance(L"UtCleanHeadW", printerName, text2, text1, text3);
}

int WINAPI UtAlignGapW(const wchar_t* printerName, const wchar_t* text2, const wchar_t* text1,
                       const wchar_t* text3) {
  return Maintenance(L"UtAlignGapW", printerName, text2, text1, text3);
}

int WINAPI UtAutoCleanHeadW(const wchar_t* printerName, const wchar_t* text2, const wchar_t* text1,
                            const wchar_t* text3) {
  return Maintenance(L"UtAutoCleanHeadW", printerName, text2, text1, text3);
}

}  // extern "C"
