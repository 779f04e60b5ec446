// Command files: temporary files that carry a command line's options from one
// program to another (passed with /FU "FILE").
//
// A command file lives in the user's temporary folder under a unique name
// with the prefix "V_S" (V_Sxxxx.tmp). It holds UTF-16LE text without
// byte-order mark and without terminator, is created with the temporary
// attribute, written whole in one call and read whole in one call.
//
//   CCmdFile file;
//   if (file.Write(text.data(), text.size() * sizeof(wchar_t)))
//     start PROGRAM /FU "file.FileName()"; on failure file.Remove().
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "scopedwin.h"

// Largest command file the reader accepts; real ones hold a few hundred characters.
constexpr DWORD kMaxCmdFileBytes = 1024 * 1024;

class CCmdFile {
 public:
  CCmdFile() = default;
  CCmdFile(const CCmdFile&) = delete;
  CCmdFile& operator=(const CCmdFile&) = delete;

  // Makes a new unique file in the temporary folder and writes the bytes.
  // Returns 1 on success (FileName() is then the full name, the file is
  // closed); 0 when no name could be made or the file could not be written
  // completely, in which case nothing is left on disk.
  int Write(const void* data, DWORD byteCount);

  // Opens an existing file for reading (others may read it too) and reads all
  // of it into a zero-filled buffer two bytes longer than the file. The file
  // stays open until Close() or Remove(). Returns 1 on success.
  int Read(const wchar_t* path);

  void Close();
  // Closes and deletes the file when it exists. Returns 1 when it is gone.
  int Remove();
  // Forgets the name and the buffer; the file stays on disk.
  void Release();

  const std::wstring& FileName() const { return m_szFileName; }
  size_t FileNameLength() const { return m_szFileName.size(); }
  // What Read() found, as text: up to the first zero character.
  std::wstring Text() const;
  const BYTE* Buffer() const { return m_buffer.data(); }
  size_t BufferSize() const { return m_buffer.size(); }

 private:
  CScopedFile m_hFile;
  std::wstring m_szFileName;
  std::vector<BYTE> m_buffer;
};

// The user's temporary folder with a trailing backslash, or ".\" when it
// cannot be determined.
std::wstring CmdTempFolder();

// folder and name joined by one backslash; empty when the result would not
// fit 259 characters.
std::wstring CmdJoinPath(const std::wstring& folder, const std::wstring& name);

// Makes a unique "V_S" file in folder and writes the bytes into it in one
// call (CREATE_ALWAYS, temporary attribute). On success fullName is the file's
// full name; on any failure the file is deleted again and fullName is empty.
bool WriteNewCmdFile(const std::wstring& folder, const void* data, DWORD byteCount, std::wstring& fullName);
