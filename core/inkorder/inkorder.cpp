// The ink order pop-up of the status window (inkorder.h).
#include "core/inkorder/inkorder.h"

#include <algorithm>

#include "core/inkorder/inkorderconfig.h"
#include "foundation/baseinfo.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

// ReadState takes the smallest of these four values as the due threshold.
constexpr const wchar_t* kDueLevelNames[] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                             L"InkOrderLevel_4"};
// Only cartridges 1 and 2 keep a previous level.
constexpr const wchar_t* kLastLevelNames[] = {L"InkOrderLast_1", L"InkOrderLast_2"};
constexpr wchar_t kDisableName[] = L"InkOrderDisable";
constexpr size_t kMaxInstancePart = 260;

// A path with no backslash is returned whole. A trailing backslash yields an empty result, which
// makes InkOrderInstanceName return empty.
std::wstring AfterLastBackslash(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Clamps the reported count to the buffer's slots, so a larger count never indexes past the level
// and id arrays.
size_t CartridgesOf(const StatusBuff& status) { return std::min<size_t>(status.inkCount, kStatusInkSlots); }

}  // namespace

// For example, key path "Software\\A\\Mon1" and program "C:\\P\\order.exe" give "/P Mon1/M
// order.exe".
std::wstring InkOrderInstanceName(const std::wstring& monitorKeyPath, const std::wstring& programPath) {
  const std::wstring key = AfterLastBackslash(monitorKeyPath);
  const std::wstring program = AfterLastBackslash(programPath);
  if (key.empty() || program.empty() || key.size() > kMaxInstancePart || program.size() > kMaxInstancePart)
    return std::wstring();
  return L"/P " + key + L"/M " + program;
}

CInkOrder::CInkOrder(const std::wstring& monitorKeyPath) : m_keyPath(monitorKeyPath) {}

// The configuration is read once and cached in the mutable optional; every later call returns the
// same record. emplace starts from the default border lines before they are read.
const CInkOrder::DriverConfig& CInkOrder::Config() const {
  if (m_config) return *m_config;
  const CBaseInfo& info = BaseInfo();
  DriverConfig& config = m_config.emplace();
  config.inkTankType = InkOrderSetting(L"InkTankType", info.m_szDriverName, info.m_szPrinterName);
  if (info.m_szDriverName[0] != L'\0') {
    config.programPath = GetPrivateRegString(info.m_szDriverRegKey, L"DepExe", info.m_szPrinterName);
    // A program path that does not fit the fixed text limit is dropped, which reads as "no program
    // configured".
    if (!FitsFixedText(config.programPath)) config.programPath.clear();
  }
  config.borders = ReadBorderLines(info.m_szDriverName);
  return config;
}

DWORD EffectivePopupSwitch(const std::wstring& monitorKeyPath, const std::wstring& driverName) {
  CRegistryKey key;
  DWORD enable = 0;
  // The user's switch wins only when the key opens and the value reads as a DWORD. Otherwise the
  // driver's value, or 0, is used.
  if (!monitorKeyPath.empty() && key.Open(HKEY_CURRENT_USER, monitorKeyPath.c_str()) &&
      key.QueryDword(L"IoEnablePopup", &enable))
    return enable;
  return ReadDriverEnablePopup(driverName);
}

bool CInkOrder::PopupsEnabled() const {
  CRegistryKey key;
  // The monitoring key itself must exist. Without it, pop-ups are off even when the driver's
  // EnablePopup is 1.
  if (m_keyPath.empty() || !key.Open(HKEY_CURRENT_USER, m_keyPath.c_str())) return false;
  return EffectivePopupSwitch(m_keyPath, BaseInfo().m_szDriverName) == 1;
}

bool CInkOrder::IsDisabled() const {
  CRegistryKey key;
  // Only a stored 1 disables; an absent key or value reads as enabled.
  return key.Open(HKEY_CURRENT_USER, m_keyPath.c_str()) && key.ReadDword(kDisableName, 0) == 1;
}

InkOrderInputs CInkOrder::ReadState(const StatusBuff& status) const {
  InkOrderInputs in;
  in.borders = Borders();
  in.supported = IsSupported();
  in.inkCount = CartridgesOf(status);
  in.levels = status.inkRemaining;
  CRegistryKey key;
  const bool open = key.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
  // When the key cannot be opened, both previous levels take kDefaultLastLevel.
  for (size_t i = 0; i < 2; ++i)
    in.last[i] = open ? key.ReadDword(kLastLevelNames[i], kDefaultLastLevel) : kDefaultLastLevel;
  in.due = kNoDueThreshold;
  if (open) {
    // Absent values count as kNoDueThreshold, so they never lower the minimum. For example, 10,
    // absent, 5 and 20 give 5.
    for (const wchar_t* name : kDueLevelNames) in.due = std::min<uint32_t>(in.due, key.ReadDword(name, kNoDueThreshold));
  }
  return in;
}

void CInkOrder::WriteDueLevels(DWORD level, bool onlyMissing) {
  if (!IsSupported()) return;
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, m_keyPath.c_str(), kRegFullAccess)) return;
  for (const wchar_t* name : kDueLevelNames) {
    DWORD present = 0;
    // With onlyMissing, a value already present is kept, so thresholds the user stored survive a
    // window start. Otherwise all four are overwritten.
    if (!onlyMissing || !key.QueryDword(name, &present)) key.WriteDword(name, level);
  }
}

void CInkOrder::WriteLastLevels(const StatusBuff& status) {
  if (!IsSupported()) return;
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, m_keyPath.c_str(), kRegFullAccess)) return;
  // Writes at most two levels, and fewer when fewer cartridges are reported. The next status
  // compares against these values.
  for (size_t i = 0; i < 2 && i < CartridgesOf(status); ++i) key.WriteDword(kLastLevelNames[i], status.inkRemaining[i]);
}

void CInkOrder::SetDisableState() {
  CTraceScope trace(L"CInkOrder::SetDisableState");
  // The first border line, 20 with the default borders, fills only the missing thresholds.
  WriteDueLevels(static_cast<DWORD>(Borders()[0]), true);
  ClearDisable();
}

void CInkOrder::ClearDisable() {
  if (!IsSupported()) return;
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, m_keyPath.c_str(), kRegFullAccess)) key.WriteDword(kDisableName, 0);
}

bool CInkOrder::PopupInkOrder(const StatusBuff& status) {
  CTraceScope trace(L"CInkOrder::PopupInkOrder");
  if (!PopupsEnabled()) {
    trace.Write(L"EnablePopup is 0\n");
    return false;
  }
  const InkOrderInputs in = ReadState(status);
  const InkOrderOutcome out = DecideInkOrder(in);
  // A cartridge replacement is recorded before any pop-up gating, so the new threshold is stored
  // even when no pop-up follows.
  if (out.resetDue) {
    trace.Write(L"cartridge replaced : due level %lu\n", static_cast<unsigned long>(out.newDue));
    WriteDueLevels(out.newDue, false);
  }
  bool popup = out.popup;
  if (popup && IsSupported() && IsDisabled()) {
    trace.Write(L"InkOrderDisable is 1\n");
    popup = false;
  }
  // A running ordering program, detected through its mutex, suppresses a second start.
  if (popup && CheckPopupState(m_keyPath) == 1) {
    trace.Write(L"the ink order program runs\n");
    popup = false;
  }
  bool started = false;
  if (popup) {
    trace.Write(L"lowest %u, due %lu : level %d\n", out.lowest, static_cast<unsigned long>(out.due), out.level);
    // CallInkOrder returns 1 with no program configured, so the empty-path check keeps that case
    // from counting as started.
    started = CallInkOrder(status, out.level) == 1 && !ProgramPath().empty();
  }
  // Reached on every path past the switch check, so the next status always compares against this
  // one.
  WriteLastLevels(status);
  return started;
}

int CInkOrder::CallInkOrder(const StatusBuff& status, int level) {
  CTraceScope trace(L"CInkOrder::CallInkOrder");
  if (!IsSupported()) return 0;
  const std::wstring& program = ProgramPath();
  if (program.empty()) return 1;
  const CBaseInfo& info = BaseInfo();
  const std::wstring names[] = {info.m_szPrinterName, info.m_szDriverName, info.m_szModelID, info.m_szPortName};
  for (const std::wstring& name : names) {
    // A name with a double quote would end its quoted option early.
    if (name.find(L'"') != std::wstring::npos) {
      trace.Write(L"Error : a name holds a double quote : %ls\n", name.c_str());
      return 0;
    }
  }
  // The parameter lists cover the reported cartridges, clamped to kOrderCartridges.
  const size_t count = std::min<size_t>(CartridgesOf(status), kOrderCartridges);
  const std::wstring text =
      CmdTextInkOrder(AutoOrderTypeOfLevel(level, Borders()), info.m_szPrinterName, info.m_szDriverName,
                      info.m_szModelID, info.m_szPortName, OrderLevelsParam(status.inkRemaining, count),
                      OrderNumbersParam(status.inkIds, count), OrderCodesParam(status.inkIds, count));
  std::wstring file;
  // Only a result of 1 counts as started; the reported file name is used only for the trace line.
  if (StartWithCmdFile(program, text, &file) != 1) {
    trace.Write(L"Error : %ls not started\n", program.c_str());
    return 0;
  }
  trace.Write(L"CmdLine = %ls\n", CmdLineWithFile(program, file).c_str());
  return 1;
}

int CInkOrder::CheckPopupState(const std::wstring& monitorKeyPath) const {
  CTraceScope trace(L"CInkOrder::CheckPopupState");
  if (ProgramPath().empty()) return 0;
  const std::wstring name = InkOrderInstanceName(monitorKeyPath, ProgramPath());
  if (name.empty()) return 0;
  trace.Write(L"Mutex Name : %ls\n", name.c_str());
  // Opening with only SYNCHRONIZE, and never waiting on the handle, just tests whether the mutex
  // exists. The handle is closed when `mutex` leaves scope.
  CScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
  return mutex ? 1 : 0;
}
