/*
 * Builds the registry paths of the ink monitor's state. On first use for a user, it copies a
 * driver's machine-wide template into a per-user key. Both CheckIniFlagIC_JP overloads and
 * PrepareIcJpUserKey go through EnsureUserKey, which differs only in whether "EnvCheck" is
 * written. EnsureUserKey first looks for the user's key and stops there if it exists. Otherwise it
 * reads the template's values, creates the key, copies them in and, when asked, clears every ink
 * sub-key.
 */
#include "core/consumables/icjpkey.h"

#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/machinekey.h"
#include "foundation/settings.h"

namespace {

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == L'\0'; }

// Steps shared by CheckIniFlagIC_JP and the ink monitor policy.
int EnsureUserKey(const wchar_t* monitorKey, const wchar_t* driverName, bool writeEnvCheck, DWORD* envCheck) {
  // Both entry points log under the same scope name.
  CTraceScope trace(L"CheckIniFlagIC_JP");
  const std::wstring userPath = IcJpUserKey(monitorKey);
  const std::wstring templatePath = IcJpTemplateKey(driverName);
  if (userPath.empty() || templatePath.empty()) {
    trace.Write(L"Error : no monitoring key or driver name\n");
    return kIcJpFailed;
  }

  {
    // Scoped so this handle is closed before the template is read. Any failure to open is taken to
    // mean the key is absent.
    CRegistryKey existing;
    if (existing.Open(HKEY_CURRENT_USER, userPath.c_str())) {
      trace.Write(L"HKCU IC_JP already exist\n");
      // A missing "EnvCheck" reads as 1.
      if (envCheck != nullptr) *envCheck = existing.ReadDword(kIcJpEnvCheck, 1);
      return kIcJpExisted;
    }
  }

  CMachineKey machine;
  if (!machine.Open(templatePath.c_str())) {
    trace.Write(L"Open error : HKLM IC_JP\n");
    return kIcJpFailed;
  }
  // Values missing from the template read as 0, which creates a key that asks for no clearing.
  const DWORD initialize = machine.ReadDword(kIcJpInitialize, 0);
  const DWORD disable = machine.ReadDword(kIcJpDisable, 0);
  machine.Close();

  CRegistryKey user;
  bool created = false;
  if (!user.Create(HKEY_CURRENT_USER, userPath.c_str(), &created, kRegFullAccess)) {
    trace.Write(L"Open error : HKCU IC_JP\n");
    return kIcJpFailed;
  }
  // Create reports whether it made the key. If not, the existing copy is kept untouched, as in the
  // first look.
  if (!created) {
    // Another process made it since the look above: its copy stands.
    trace.Write(L"HKCU IC_JP already exist\n");
    if (envCheck != nullptr) *envCheck = user.ReadDword(kIcJpEnvCheck, 1);
    return kIcJpExisted;
  }
  user.WriteDword(kIcJpInitialize, initialize);
  user.WriteDword(kIcJpDisable, disable);
  if (writeEnvCheck) {
    user.WriteDword(kIcJpEnvCheck, 1);
    if (envCheck != nullptr) *envCheck = 1;
  }

  if (initialize != 0) {
    // Clearing stops at the first sub-key that will not go.
    for (;;) {
      // Always index 0: each deletion moves the remaining sub-keys forward, and the loop ends once
      // none is left.
      const std::wstring first = user.SubKeyName(0);
      if (first.empty() || !user.DeleteSubKeyTree(first.c_str())) break;
    }
    // Reset afterwards so that the user's copy does not ask for clearing again.
    user.WriteDword(kIcJpInitialize, 0);
  }
  return kIcJpCreated;
}

}  // namespace

std::wstring IcJpTemplateKey(const wchar_t* driverName) {
  if (IsEmpty(driverName)) return {};
  return std::wstring(kIcJpMachinePrefix) + driverName + kIcJpMachineSuffix;
}

std::wstring IcJpUserKey(const wchar_t* monitorKey) {
  if (IsEmpty(monitorKey)) return {};
  return std::wstring(monitorKey) + L"\\" + kIcJpUserSubKey;
}

std::wstring IcJpInkKey(const wchar_t* monitorKey, const wchar_t* inkNumber) {
  const std::wstring user = IcJpUserKey(monitorKey);
  if (user.empty() || !IsIcJpInkNumber(inkNumber)) return {};
  return user + L"\\" + kIcJpInkPrefix + inkNumber;
}

std::wstring IcJpInkNumber(int index) {
  // For example, 7 gives "07", 42 gives "42", and 100 or -1 give an empty string.
  if (index < 0 || index > 99) return {};
  return {static_cast<wchar_t>(L'0' + index / 10), static_cast<wchar_t>(L'0' + index % 10)};
}

bool IsIcJpInkNumber(const wchar_t* inkNumber) {
  if (inkNumber == nullptr) return false;
  for (int i = 0; i < 2; ++i) {
    if (inkNumber[i] < L'0' || inkNumber[i] > L'9') return false;
  }
  // "1" fails at index 1 on its terminator, and "123" fails here because a third character
  // follows.
  return inkNumber[2] == L'\0';
}

int CheckIniFlagIC_JP(const wchar_t* driverName, DWORD* envCheck) {
  return CheckIniFlagIC_JP(BaseInfo().m_szMonitorKey, driverName, envCheck);
}

int CheckIniFlagIC_JP(const wchar_t* monitorKey, const wchar_t* driverName, DWORD* envCheck) {
  return EnsureUserKey(monitorKey, driverName, true, envCheck);
}

bool PrepareIcJpUserKey(const wchar_t* monitorKey, const wchar_t* driverName) {
  // Both an existing and a newly created key count as ready.
  return EnsureUserKey(monitorKey, driverName, false, nullptr) != kIcJpFailed;
}
