/*
 * Implements the registry key holder. Open or Create fills the handle and remembers root, path and
 * access, and Close clears all four. Every read or write first checks the handle: on a closed
 * holder, reads give the default and writes fail. String and Status reads without a cap ask the
 * registry for the size, read into a buffer of that size, and try again when the value grew in
 * between. Values of the wrong type, and DWORDs of the wrong size, read as missing, while failed
 * opens and writes go to the trace log.
 */
#include "settings.h"

#include <algorithm>

#include "diaglog.h"

namespace {

// Room for the longest key or value name the holder hands out, plus its zero.
constexpr DWORD kNameChars = 257;
// A value that changes size between the size query and the read is tried again
// this often before the read gives up.
constexpr int kReadAttempts = 4;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The text of a UTF-16 buffer of `bytes` bytes, up to its first zero.
std::wstring TextOf(const std::vector<wchar_t>& buffer, DWORD bytes) {
  // Sizes from the registry are in bytes, so an odd count drops its last half character, and the
  // buffer's length caps the count; 10 bytes holding "ab", a zero and two more characters give
  // "ab".
  size_t chars = std::min<size_t>(bytes / sizeof(wchar_t), buffer.size());
  const wchar_t* begin = buffer.data();
  return std::wstring(begin, std::find(begin, begin + chars, L'\0'));
}

}  // namespace

bool CRegistryKey::Open(HKEY root, const wchar_t* subKey, REGSAM access) {
  CTraceScope trace(L"CRegistryKey::Open");
  // Closing first means a failed open leaves the holder closed instead of on its previous key.
  Close();
  // A null root or path fails without calling the registry.
  if (root == nullptr || subKey == nullptr) return false;
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(root, subKey, 0, access, &key);
  if (result != ERROR_SUCCESS) {
    trace.Write(L"Error : RegOpenKeyEx %ls %d\n", subKey, static_cast<int>(result));
    return false;
  }
  // Root, path and access are stored only on success, for Root(), SubKey() and Access().
  m_hKey = key;
  m_hRoot = root;
  m_subKey = subKey;
  m_access = access;
  return true;
}

bool CRegistryKey::Create(HKEY root, const wchar_t* subKey, bool* created, REGSAM access) {
  CTraceScope trace(L"CRegistryKey::Create");
  Close();
  // Cleared before any early return, so a failure never reads as a newly created key.
  if (created != nullptr) *created = false;
  if (root == nullptr || subKey == nullptr) return false;
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG result = RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                &disposition);
  if (result != ERROR_SUCCESS) {
    trace.Write(L"Error : RegCreateKeyEx %ls %d\n", subKey, static_cast<int>(result));
    return false;
  }
  m_hKey = key;
  m_hRoot = root;
  m_subKey = subKey;
  m_access = access;
  // REG_OPENED_EXISTING_KEY leaves it false.
  if (created != nullptr) *created = disposition == REG_CREATED_NEW_KEY;
  return true;
}

// On a closed holder only the fields are cleared again; the destructor and both opens call it
// regardless of state.
void CRegistryKey::Close() {
  if (m_hKey != nullptr) RegCloseKey(m_hKey);
  m_hKey = nullptr;
  m_hRoot = nullptr;
  m_subKey.clear();
  m_access = 0;
}

std::wstring CRegistryKey::SubKeyName(DWORD index) const {
  CTraceScope trace(L"CRegistryKey::SubKeyName");
  if (m_hKey == nullptr) return {};
  wchar_t name[kNameChars] = {};
  // Goes in as the room in characters, zero included, and comes back as the name's length without
  // the zero.
  DWORD chars = kNameChars;
  // Any failure, including ERROR_NO_MORE_ITEMS past the last index, gives an empty name.
  if (RegEnumKeyExW(m_hKey, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
  // The min keeps the length inside the buffer's 256 usable characters.
  return std::wstring(name, std::min<DWORD>(chars, kNameChars - 1));
}

std::wstring CRegistryKey::ValueName(DWORD index) const {
  CTraceScope trace(L"CRegistryKey::ValueName");
  if (m_hKey == nullptr) return {};
  wchar_t name[kNameChars] = {};
  DWORD chars = kNameChars;
  // Only the name is fetched; type and data stay unread.
  if (RegEnumValueW(m_hKey, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
  return std::wstring(name, std::min<DWORD>(chars, kNameChars - 1));
}

bool CRegistryKey::DeleteSubKeyTree(const wchar_t* subKey) {
  CTraceScope trace(L"CRegistryKey::DeleteSubKeyTree");
  // An empty name would make the call empty this key itself.
  if (m_hKey == nullptr || subKey == nullptr || subKey[0] == L'\0') return false;
  // Removes the sub-key itself too, not only what is below it.
  LONG result = RegDeleteTreeW(m_hKey, subKey);
  if (result != ERROR_SUCCESS) trace.Write(L"Error : delete %ls %d\n", subKey, static_cast<int>(result));
  return result == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteValue(const wchar_t* name) {
  CTraceScope trace(L"CRegistryKey::DeleteValue");
  if (m_hKey == nullptr) return false;
  // A null or empty name deletes the key's default value; a missing value gives false.
  return RegDeleteValueW(m_hKey, name) == ERROR_SUCCESS;
}

std::wstring CRegistryKey::ReadString(const wchar_t* name, const std::wstring& defaultValue, DWORD maxBytes) const {
  CTraceScope trace(L"CRegistryKey::ReadString");
  if (m_hKey == nullptr) return defaultValue;
  // With a cap there is a single read of at most maxBytes, and a larger value fails with
  // ERROR_MORE_DATA and gives the default.
  if (maxBytes != 0) {
    // One extra character so a stored text without its zero still ends.
    std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
    // The registry is offered maxBytes, not the extra character, so that last character stays
    // zero; 1042 gives a 522-character buffer with 521 offered.
    DWORD type = 0, size = maxBytes;
    if (RegQueryValueExW(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        !IsStringType(type)) {
      return defaultValue;
    }
    // After the call, size holds the bytes actually read.
    return TextOf(buffer, size);
  }
  // Without a cap: a size query, then a read into that size; a value above kMaxStatusBytes counts
  // as missing.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(m_hKey, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type) ||
        size > kMaxStatusBytes) {
      return defaultValue;
    }
    // The zeroed character past the reported size ends a value stored without its zero.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD filled = size;
    LONG result = RegQueryValueExW(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &filled);
    if (result == ERROR_MORE_DATA) continue;  // grew since the size query
    if (result != ERROR_SUCCESS || !IsStringType(type)) return defaultValue;
    return TextOf(buffer, filled);
  }
  // Four rounds of growth in a row give the default.
  return defaultValue;
}

bool CRegistryKey::WriteString(const wchar_t* name, const wchar_t* text) {
  CTraceScope trace(L"CRegistryKey::WriteString");
  if (m_hKey == nullptr || text == nullptr) return false;
  // The terminating zero is counted: "abc" is 4 characters, 8 bytes.
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  LONG result = RegSetValueExW(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
  if (result != ERROR_SUCCESS) trace.Write(L"Error : RegSetValueEx %ls %d\n", name ? name : L"", static_cast<int>(result));
  return result == ERROR_SUCCESS;
}

bool CRegistryKey::QueryDword(const wchar_t* name, DWORD* value) const {
  CTraceScope trace(L"CRegistryKey::QueryDword");
  if (m_hKey == nullptr) return false;
  DWORD type = 0, data = 0, size = sizeof(data);
  // A REG_DWORD shorter than 4 bytes fails the size check, and a longer one fails the read with
  // ERROR_MORE_DATA; both count as missing.
  if (RegQueryValueExW(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data)) {
    return false;
  }
  // A null value pointer makes this a pure existence test.
  if (value != nullptr) *value = data;
  return true;
}

DWORD CRegistryKey::ReadDword(const wchar_t* name, DWORD defaultValue) const {
  DWORD value = 0;
  // ReadDword(L"Timer", 10) gives 10 when Timer is missing, a string, or the key is closed.
  return QueryDword(name, &value) ? value : defaultValue;
}

bool CRegistryKey::WriteDword(const wchar_t* name, DWORD value) {
  CTraceScope trace(L"CRegistryKey::WriteDword");
  if (m_hKey == nullptr) return false;
  LONG result = RegSetValueExW(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  if (result != ERROR_SUCCESS) trace.Write(L"Error : RegSetValueEx %ls %d\n", name ? name : L"", static_cast<int>(result));
  return result == ERROR_SUCCESS;
}

std::vector<BYTE> CRegistryKey::ReadStatus() const {
  CTraceScope trace(L"CRegistryKey::ReadStatus");
  if (m_hKey == nullptr) return {};
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(m_hKey, L"Status", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY ||
        size == 0 || size > kMaxStatusBytes) {
      return {};
    }
    std::vector<BYTE> data(size);
    DWORD filled = size;
    LONG result = RegQueryValueExW(m_hKey, L"Status", nullptr, &type, data.data(), &filled);
    if (result == ERROR_MORE_DATA) continue;  // rewritten larger since the size query
    // A zero-byte result also counts as missing, even if the value shrank to nothing between the
    // two queries.
    if (result != ERROR_SUCCESS || type != REG_BINARY || filled == 0) return {};
    // A value rewritten smaller between the queries leaves filled below size, so the vector is cut
    // to the bytes read.
    data.resize(filled);
    return data;
  }
  // Reached only after four ERROR_MORE_DATA results in a row.
  trace.Write(L"Error : Status keeps changing size\n");
  return {};
}

bool CRegistryKey::WriteBinary(const wchar_t* name, const void* data, DWORD size) {
  CTraceScope trace(L"CRegistryKey::WriteBinary");
  // A null pointer with size 0 writes an empty binary value.
  if (m_hKey == nullptr || (data == nullptr && size != 0)) return false;
  LONG result = RegSetValueExW(m_hKey, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
  if (result != ERROR_SUCCESS) trace.Write(L"Error : RegSetValueEx %ls %d\n", name ? name : L"", static_cast<int>(result));
  return result == ERROR_SUCCESS;
}
