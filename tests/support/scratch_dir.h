// Scratch folders and whole-file reads and writes for tests that work on real
// files. Every suite uses these, so a leftover folder always has the same
// shape: <temporary folder>\<prefix><process id>_<counter>.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stmtest {

// A fresh folder below the temporary folder, removed with its files when the
// object goes. The prefix tells whose leftover a folder is after a crash.
class ScratchDir {
 public:
  explicit ScratchDir(std::wstring_view prefix = L"stm");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Without a trailing backslash.
  const std::wstring& Path() const { return m_path; }
  std::wstring File(std::wstring_view name) const { return m_path + L"\\" + std::wstring(name); }
  // Writes a file into the folder and answers its path; a test failure when
  // the file cannot be written.
  std::wstring Write(std::wstring_view name, std::string_view bytes) const;

 private:
  std::wstring m_path;
};

// Makes a folder the current folder while the object lives.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::wstring& folder);
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::wstring m_old;
};

// Replaces the file with the bytes; false when it cannot be opened or not
// everything was written.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);
// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Names of the files (not folders) in the folder, sorted; the folder may end
// in a backslash or not.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
// UTF-16LE bytes of a wide text, without a byte-order mark.
std::string Utf16Bytes(std::wstring_view text);

}  // namespace stmtest
