// The per-user settings branch and the registry key holder every part of the
// system reads and writes it with.
//
//   CRegistryKey key;
//   if (key.Open(HKEY_CURRENT_USER, entryPath)) {
//     DWORD timer = key.ReadDword(L"Timer", 10);
//     std::vector<BYTE> reply = key.ReadStatus();
//   }
//
// Values of the wrong type or size read as missing, so a damaged or foreign
// value gives the caller's default instead of garbage.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Every registry path of the system, and the access masks it opens keys with.

// Per-user layout below HKEY_CURRENT_USER.
inline constexpr wchar_t kTeskKey[] = L"Software\\VELMO\\Tesk";
inline constexpr wchar_t kStmDataKey[] = L"Software\\VELMO\\Tesk\\STMData";
// Monitoring keys of printers monitored by printer name / by port name only.
inline constexpr wchar_t kPrinterTargetKey[] = L"Software\\VELMO\\Tesk\\STMData\\VELTarget";
inline constexpr wchar_t kPortTargetKey[] = L"Software\\VELMO\\Tesk\\STMData\\VENTarget";
inline constexpr wchar_t kStmCommonKey[] = L"Software\\VELMO\\Tesk\\STMCommon";
// Debug switches (per user; the progress meter's below the machine root).
inline constexpr wchar_t kDebugKey[] = L"Software\\Velmo\\Tesk\\Debug";
// The user's geographical location (value "Nation").
inline constexpr wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";
// The switches of the diagnostic log (value "log") and the simple log (value "V_SIC").
inline constexpr wchar_t kLogSwitchKey[] = L"Software\\Velmo\\Tesk";
inline constexpr wchar_t kSimpleLogSwitchKey[] = L"SOFTWARE\\VELMO\\Tesk";
// Programs started at logon.
inline constexpr wchar_t kRunKeyPath[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Ink monitor state. The driver's installer leaves a template below
// HKEY_LOCAL_MACHINE, kIcJpMachinePrefix + driver name + kIcJpMachineSuffix;
// each user's copy is the sub-key kIcJpUserSubKey of the printer's
// monitoring key, with one sub-key kIcJpInkPrefix + two digits per ink.
inline constexpr wchar_t kIcJpMachinePrefix[] = L"software\\VELMO\\";
inline constexpr wchar_t kIcJpMachineSuffix[] = L" IC_JP";
inline constexpr wchar_t kIcJpUserSubKey[] = L"IC_JP";
inline constexpr wchar_t kIcJpInkPrefix[] = L"PopupInk";

// Machine-wide, below HKEY_LOCAL_MACHINE: the drivers' settings (the driver's
// name follows), the profile table.
inline constexpr wchar_t kDriverSettingsKey[] = L"Software\\VELMO\\Tesk\\Driver\\";
inline constexpr wchar_t kProfileTableKey[] = L"Software\\VELMO\\Tesk\\Profile";
// The bidirectional library's agents and request router.
inline constexpr wchar_t kSAgentKey[] = L"Software\\VELMO\\QVPrinter\\SAgent";
inline constexpr wchar_t kSAgent2Key[] = L"Software\\VELMO\\QVPrinter\\SAgent2";
inline constexpr wchar_t kSAgent4Key[] = L"Software\\VELMO\\QVPrinter4\\SAgent4";
inline constexpr wchar_t kRequestRouterKey[] = L"Software\\VELMO\\QVPrinter\\QVRequestRouter";
// The ink order key a driver installation writes: "<driver> IO_URL".
inline std::wstring InkOrderKeyPath(const std::wstring& driver) { return L"Software\\VELMO\\" + driver + L" IO_URL"; }
// The support keys a driver installation writes: the problem solver's
// ("<driver> PSolver") and the support site's ("<driver> TS_URL").
inline std::wstring ProblemSolverKeyPath(const std::wstring& driver) {
  return L"software\\VELMO\\" + driver + L" PSolver";
}
inline std::wstring SupportUrlKeyPath(const std::wstring& driver) { return L"software\\VELMO\\" + driver + L" TS_URL"; }
// The installed bidirectional library's version information.
inline constexpr wchar_t kLibraryInfoKey[] = L"Software\\VELMO\\QVAPIInfo";

inline constexpr REGSAM kRegReadAccess = KEY_READ;
inline constexpr REGSAM kRegFullAccess = KEY_ALL_ACCESS;

// A Status value larger than this is not a status reply; it is not read at all.
inline constexpr DWORD kMaxStatusBytes = 1024 * 1024;

class CRegistryKey {
 public:
  CRegistryKey() = default;
  ~CRegistryKey() { Close(); }
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Opens an existing key.
  bool Open(HKEY root, const wchar_t* subKey, REGSAM access = kRegReadAccess);
  // Creates the key, or opens it when it exists; *created tells which.
  bool Create(HKEY root, const wchar_t* subKey, bool* created = nullptr, REGSAM access = kRegFullAccess);
  void Close();

  bool IsOpen() const { return m_hKey != nullptr; }
  HKEY Handle() const { return m_hKey; }
  HKEY Root() const { return m_hRoot; }
  const std::wstring& SubKey() const { return m_subKey; }
  REGSAM Access() const { return m_access; }

  // Name of the sub-key / value at an index (up to 256 characters); empty
  // when there is none.
  std::wstring SubKeyName(DWORD index) const;
  std::wstring ValueName(DWORD index) const;

  // Deletes a sub-key of this key with everything below it.
  bool DeleteSubKeyTree(const wchar_t* subKey);
  bool DeleteValue(const wchar_t* name);

  // A string value (REG_SZ or REG_EXPAND_SZ, taken as stored). With maxBytes
  // 0 the registry is asked for the size first; otherwise a value larger
  // than maxBytes fails. Any failure gives the default.
  std::wstring ReadString(const wchar_t* name, const std::wstring& defaultValue = std::wstring(),
                          DWORD maxBytes = 0) const;
  // Type REG_SZ, length including the terminating zero.
  bool WriteString(const wchar_t* name, const wchar_t* text);

  // A 32-bit value; the default when it is missing (or not a REG_DWORD).
  DWORD ReadDword(const wchar_t* name, DWORD defaultValue) const;
  // The same with -1 for a missing value.
  int ReadNumber(const wchar_t* name) const { return static_cast<int>(ReadDword(name, static_cast<DWORD>(-1))); }
  // True and the value when a REG_DWORD of that name exists.
  bool QueryDword(const wchar_t* name, DWORD* value) const;
  bool WriteDword(const wchar_t* name, DWORD value);

  // The binary value Status, read whole: empty when it is missing, empty,
  // not REG_BINARY, larger than kMaxStatusBytes, or keeps changing size
  // while it is read.
  std::vector<BYTE> ReadStatus() const;
  bool WriteBinary(const wchar_t* name, const void* data, DWORD size);

 private:
  HKEY m_hKey = nullptr;
  HKEY m_hRoot = nullptr;
  std::wstring m_subKey;
  REGSAM m_access = 0;
};
