// What the printer status object answers beyond its fields: the job's data
// type, and the ink status text of shop addresses.
#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/status/printerstatus.h"
#include "core/status/statustrace.h"
#include "foundation/baseinfo.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

printerstatus_testing::GetJobFn g_getJob = nullptr;

constexpr int kMissingLevel = 0xFC;  // a slot the reply did not fill
constexpr int kFirstUnknownLevel = 252;
constexpr int kMaxResourceText = 1024;

std::wstring LevelText(int level) {
  return level >= kFirstUnknownLevel || level < 0 ? std::wstring(L"NA") : std::to_wstring(level);
}

// A string of the resource library; empty when missing.
std::wstring LoadResourceText(UINT id) {
  HMODULE resources = BaseInfo().m_hResourceInstance;
  if (resources == nullptr) return std::wstring();
  wchar_t buffer[kMaxResourceText];
  int n = LoadStringW(resources, id, buffer, kMaxResourceText);
  return n > 0 ? std::wstring(buffer, static_cast<size_t>(n)) : std::wstring();
}

// The text of a string value; nothing when the value is missing, empty or
// not text.
std::optional<std::wstring> ReadText(HKEY root, const wchar_t* path, const wchar_t* name) {
  CScopedKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return std::nullopt;
  wchar_t text[32] = {};
  DWORD type = 0;
  DWORD size = sizeof(text) - sizeof(wchar_t);  // keeps a terminating zero
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || text[0] == L'\0')
    return std::nullopt;
  return std::wstring(text);
}

// A decimal number written as text in a string value; -1 when the value is
// missing, empty or not a number.
int ReadNumberText(HKEY root, const wchar_t* path, const wchar_t* name) {
  const std::optional<std::wstring> text = ReadText(root, path, name);
  if (!text) return -1;
  wchar_t* end = nullptr;
  const long value = wcstol(text->c_str(), &end, 10);
  return end == text->c_str() ? -1 : static_cast<int>(value);
}

}  // namespace

namespace printerstatus_testing {
void SetGetJob(GetJobFn fn) { g_getJob = fn; }
}  // namespace printerstatus_testing

int GetUserNationNumber() {
  // The test setting wins whenever it holds text, whatever the text says:
  // its leading decimal digits, 0 without any (as the C run time reads a
  // number), and "-1" stands for no nation.
  if (auto debug = ReadText(HKEY_CURRENT_USER, kDebugKey, L"Debug_Nation"))
    return static_cast<int>(wcstol(debug->c_str(), nullptr, 10));
  return ReadNumberText(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", L"Nation");
}

bool CPrinterStatus::IsEMFSpool(DWORD jobId, const wchar_t* printerName, const wchar_t* portName) {
  CStatusTrace trace(L"CPrinterStatus::IsEMFSpool");
  const wchar_t* name = printerName != nullptr && printerName[0] != L'\0' ? printerName : portName;
  if (name == nullptr || name[0] == L'\0') return false;
  CScopedPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), printer.Receive(), nullptr)) {
    trace.Write(L"Error : OpenPrinter %ls (%lu)\n", name, GetLastError());
    return false;
  }
  printerstatus_testing::GetJobFn getJob = g_getJob != nullptr ? g_getJob : &GetJobW;
  DWORD needed = 0;
  getJob(printer.Get(), jobId, 1, nullptr, 0, &needed);
  // A level-1 record with its texts is a few kilobytes at most.
  if (needed < sizeof(JOB_INFO_1W) || needed > 256 * 1024) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !getJob(printer.Get(), jobId, 1, buffer.get(), needed, &needed)) return false;
  const wchar_t* dataType = reinterpret_cast<const JOB_INFO_1W*>(buffer.get())->pDatatype;
  trace.Write(L"Job %lu data type : %ls\n", jobId, dataType != nullptr ? dataType : L"(none)");
  return dataType != nullptr && std::wcsstr(dataType, L"EMF") != nullptr;
}

std::wstring CPrinterStatus::GetInkStatusURL(bool withHeader) const {
  return GetInkStatusURL(m_bRecordPresent != 0 ? &m_statusBuff : nullptr, withHeader);
}

std::wstring CPrinterStatus::GetInkStatusURL(const StatusBuff* record, bool withHeader) {
  if (record == nullptr) return std::wstring();
  const int level0 = record->inkCount > 0 ? record->inkRemaining[0] : kMissingLevel;
  const int level1 = record->inkCount > 1 ? record->inkRemaining[1] : kMissingLevel;
  return GetInkStatusURL(level0, level1, withHeader);
}

std::wstring CPrinterStatus::GetInkStatusURL(int level0, int level1, bool withHeader) {
  CStatusTrace trace(L"CPrinterStatus::GetInkStatusURL");
  const std::wstring pattern = LoadResourceText(kIdsInkStatusUrl);
  if (pattern.empty()) {
    trace.Write(L"IDS_INKSTATUSURL not found\n");
    return std::wstring();
  }
  std::wstring header;
  if (withHeader) {
    const std::wstring headerPattern = LoadResourceText(kIdsInkStatusUrlHeader);
    if (!headerPattern.empty()) {
      const CBaseInfo& record = BaseInfo();
      std::wstring model;
      if (record.m_szModelDataFile[0] != L'\0' && record.m_szModelID[0] != L'\0')
        model = ReadIniText(record.m_szModelDataFile, record.m_szModelID, L"IOURLMDL");
      int nation = 0;
      if (CurrentSystemFacts().ntFamily) {
        nation = GetUserNationNumber();
        if (nation == -1) nation = 0;
      }
      const std::wstring headerArgs[] = {model, std::to_wstring(nation)};
      header = FillResourcePattern(headerPattern, headerArgs, 2);
    }
  }
  const std::wstring args[] = {L"2", LevelText(level0), LevelText(level1)};
  std::wstring text = header + FillResourcePattern(pattern, args, 3);
  trace.Write(L"%ls\n", text.c_str());
  return text;
}
