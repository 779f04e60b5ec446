// Small helpers for the log tests: the line prefix, the per-user registry
// values that switch the logs on, the common log folder.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace logtest {

// "%04X;%04X;" of this process and thread.
std::wstring ProcessThreadPrefix();

// Sets (or, with nullopt, deletes) a DWORD under HKCU\subKey and puts the old
// state back when it goes out of scope.
class UserDwordValue {
 public:
  UserDwordValue(const wchar_t* subKey, const wchar_t* name, std::optional<DWORD> value);
  ~UserDwordValue();
  UserDwordValue(const UserDwordValue&) = delete;
  UserDwordValue& operator=(const UserDwordValue&) = delete;
  void Set(std::optional<DWORD> value);

 private:
  std::wstring m_subKey;
  std::wstring m_name;
  std::optional<DWORD> m_saved;
};

// <common application data>\VELMO\Tesk, created for the test when missing and
// removed again afterwards only if the test created it.
class CommonLogFolder {
 public:
  CommonLogFolder();
  ~CommonLogFolder();
  CommonLogFolder(const CommonLogFolder&) = delete;
  CommonLogFolder& operator=(const CommonLogFolder&) = delete;
  std::wstring File(const wchar_t* name) const { return m_tesk + L"\\" + name; }

 private:
  std::wstring m_velmo;
  std::wstring m_tesk;
  bool m_createdVelmo = false;
  bool m_createdTesk = false;
};

}  // namespace logtest
