// The logs switched on for a test through their real per-user registry
// values, written to their real folder. What a helper changes it puts back.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace stmtest {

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

// The trace log of this machine switched on ("log" = 1), empty at the start
// and deleted at the end. monicore reads the switch once per load, so it
// reaches copies loaded (and programs started) afterwards.
class ScopedMachineTraceLog {
 public:
  ScopedMachineTraceLog();
  ~ScopedMachineTraceLog();
  ScopedMachineTraceLog(const ScopedMachineTraceLog&) = delete;
  ScopedMachineTraceLog& operator=(const ScopedMachineTraceLog&) = delete;

  // <common application data>\VELMO\Tesk\TESK_V5_BS.LOG
  const std::wstring& Path() const { return m_path; }
  // The log's text after its byte-order mark.
  std::wstring Text() const;

 private:
  CommonLogFolder m_folder;
  UserDwordValue m_switch{L"Software\\Velmo\\Tesk", L"log", 1};
  std::wstring m_path;
};

}  // namespace stmtest
