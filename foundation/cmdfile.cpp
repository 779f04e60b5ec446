// Command files (cmdfile.h).
#include "cmdfile.h"

#include <cstring>

#include "diaglog.h"

std::wstring CmdTempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns 0 on failure, or the size it needs when the buffer is too small. So any
  // length above MAX_PATH means the path did not fit.
  if (length == 0 || length > MAX_PATH) return L".\\";
  std::wstring result(folder, length);
  // The trailing backslash lets callers append a file name directly.
  if (result.back() != L'\\') result += L'\\';
  return result;
}

std::wstring CmdJoinPath(const std::wstring& folder, const std::wstring& name) {
  std::wstring joined = folder;
  if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  joined += name;
  // 259 characters is the limit because MAX_PATH (260) must also hold the terminating zero.
  if (joined.size() >= MAX_PATH) return std::wstring();
  return joined;
}

bool WriteNewCmdFile(const std::wstring& folder, const void* data, DWORD byteCount, std::wstring& fullName) {
  CTraceScope trace(L"WriteNewCmdFile");
  fullName.clear();
  // GetTempFileNameW writes up to MAX_PATH characters into this buffer.
  wchar_t name[MAX_PATH] = {};
  // Creates the file empty, which reserves the unique name.
  if (GetTempFileNameW(folder.c_str(), L"V_S", 0, name) == 0) {
    trace.Write(L"GetTempFileName error : %lu\n", GetLastError());
    return false;
  }
  // CREATE_ALWAYS truncates the empty file that GetTempFileNameW made. Share mode 0 keeps any
  // other opener out while the bytes are written.
  CScopedFile file(
      CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file) {
    trace.Write(L"CreateFile error : %lu (%s)\n", GetLastError(), name);
    DeleteFileW(name);
    return false;
  }
  DWORD written = 0;
  bool ok = WriteFile(file.Get(), data, byteCount, &written, nullptr) && written == byteCount;
  // The error code is read before Reset, because closing the handle may change the last error.
  DWORD error = ok ? 0 : GetLastError();
  // The handle is closed before the name is handed out, so the receiving program can open the
  // file.
  file.Reset();
  if (!ok) {
    // Never leave a half-written command file behind.
    trace.Write(L"WriteFile error : %lu (%s)\n", error, name);
    DeleteFileW(name);
    return false;
  }
  fullName = name;
  return true;
}

int CCmdFile::Write(const void* data, DWORD byteCount) {
  Close();
  m_szFileName.clear();
  std::wstring fullName;
  // The old name was cleared above, so after a failure FileName() is empty.
  if (!WriteNewCmdFile(CmdTempFolder(), data, byteCount, fullName)) return 0;
  m_szFileName = fullName;
  return 1;
}

int CCmdFile::Read(const wchar_t* path) {
  Close();
  m_szFileName.clear();
  m_buffer.clear();
  if (path == nullptr || *path == L'\0') return 0;
  CScopedFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (!file) return 0;
  LARGE_INTEGER size = {};
  // Anything above kMaxCmdFileBytes is refused, which also keeps the DWORD cast below exact.
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > kMaxCmdFileBytes) return 0;
  const DWORD bytes = static_cast<DWORD>(size.QuadPart);
  // Two zero bytes after the content end the text whatever the file holds.
  std::vector<BYTE> buffer(static_cast<size_t>(bytes) + 2, 0);
  DWORD read = 0;
  // An empty file skips ReadFile; the buffer then holds only the two zero bytes and Text() is
  // empty.
  if (bytes > 0 && (!ReadFile(file.Get(), buffer.data(), bytes, &read, nullptr) || read != bytes)) return 0;
  // The handle stays open with read sharing only, so other openers cannot write or delete the file
  // until Close().
  m_hFile = std::move(file);
  m_buffer = std::move(buffer);
  m_szFileName = path;
  return 1;
}

void CCmdFile::Close() { m_hFile.Reset(); }

int CCmdFile::Remove() {
  Close();
  if (m_szFileName.empty()) return 0;
  // A file that is already gone counts as removed.
  if (GetFileAttributesW(m_szFileName.c_str()) == INVALID_FILE_ATTRIBUTES) return 1;
  return DeleteFileW(m_szFileName.c_str()) ? 1 : 0;
}

void CCmdFile::Release() {
  Close();
  m_szFileName.clear();
  m_buffer.clear();
  m_buffer.shrink_to_fit();
}

std::wstring CCmdFile::Text() const {
  // Integer division drops a trailing odd byte. For an even-sized file, the two appended zero
  // bytes form one zero character, which the find below cuts off.
  std::wstring text(m_buffer.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), m_buffer.data(), text.size() * sizeof(wchar_t));
  size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}
