/*
 * Finds a printer model's data file and resolves the driver module paths that the file names,
 * returning an empty string at the first step that fails so callers test a single value.
 * GetModelDataFile is the root of every lookup. The model's section in that file names PrnDll and
 * BmpDll, which are appended to the driver's install directory. For the resource library, the
 * Language section is parsed into entries and one is chosen for the requested language. Its ResDll
 * must exist beside the data file before the name is joined to the install directory.
 */
#include "modelfiles.h"

#include <string_view>

#include "datreader.h"
#include "diaglog.h"
#include "drvfiles.h"

namespace {

// Sections larger than this are not a language list.
constexpr DWORD kMaxSectionChars = 64 * 1024;

// Keeps everything before the last backslash, so C:\Drv\model.ini gives C:\Drv; a path with no
// backslash gives an empty directory.
std::wstring DirectoryOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring_view TrimView(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.remove_suffix(1);
  return s;
}

// Hexadecimal with an optional 0x; -1 unless the whole field is a number.
int ParseHex(std::wstring_view field) {
  field = TrimView(field);
  // The prefix is dropped only when something follows it, so a bare "0x" stays and fails on the x.
  // At most four digits remain, which keeps results in 0..0xFFFF; for example, "0x0409" gives
  // 1033.
  if (field.size() > 2 && field[0] == L'0' && (field[1] == L'x' || field[1] == L'X')) {
    field.remove_prefix(2);
  }
  if (field.empty() || field.size() > 4) return -1;
  int value = 0;
  for (wchar_t c : field) {
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The whole section as "key=value\0...\0\0", grown 260 characters at a time.
std::wstring ReadSection(const std::wstring& file, const wchar_t* section) {
  std::wstring buffer;
  // GetPrivateProfileSectionW returns size - 2 when it cut the section off, so only a smaller
  // count proves the whole section fit. A section that still does not fit at kMaxSectionChars
  // comes back empty and reads as having no lines.
  for (DWORD size = kMaxText; size <= kMaxSectionChars; size += kMaxText) {
    buffer.assign(size, L'\0');
    DWORD n = GetPrivateProfileSectionW(section, buffer.data(), size, file.c_str());
    if (n < size - 2) {
      buffer.resize(n);
      return buffer;
    }
  }
  return {};
}

std::wstring ModelSectionText(const std::wstring& driverName, const std::wstring& modelId,
                              const std::wstring& printerName, const wchar_t* key) {
  std::wstring dataFile = GetModelDataFile(driverName, modelId, printerName);
  if (dataFile.empty()) return {};
  // The model ID names the section to read. The value is appended to the install directory as it
  // stands, with no separator added.
  std::wstring name = ReadIniText(dataFile, modelId.c_str(), key);
  if (name.empty()) return {};
  std::wstring dir = GetInstallDirectory(driverName, printerName);
  if (dir.empty()) return {};
  std::wstring path = dir + name;
  return FitsFixedText(path) ? path : std::wstring();
}

}  // namespace

std::wstring GetModelDataFile(const std::wstring& driverName, const std::wstring& modelId,
                              const std::wstring& printerName) {
  CTraceScope trace(L"GetModelDataFile");
  if (driverName.empty() || modelId.empty()) return {};
  std::wstring profile = GetDriverString(L"Profile", driverName, printerName);
  if (IsExistingFile(profile)) return profile;
  // Without a printer name the table is read by driver, otherwise by printer. The table's value is
  // checked only for length, not for existence.
  std::wstring fromTable =
      printerName.empty()
          ? GetPrivateRegStringByDriver(kProfileTableKey, modelId, driverName)
          : GetPrivateRegString(kProfileTableKey, modelId, printerName);
  return FitsFixedText(fromTable) ? fromTable : std::wstring();
}

std::wstring GetPrinterModulePath(const std::wstring& driverName, const std::wstring& modelId,
                                  const std::wstring& printerName) {
  CTraceScope trace(L"GetPrinterModulePath");
  return ModelSectionText(driverName, modelId, printerName, L"PrnDll");
}

std::wstring GetBitmapLibraryPath(const std::wstring& driverName, const std::wstring& modelId,
                                  const std::wstring& printerName) {
  CTraceScope trace(L"GetBitmapLibraryPath");
  return ModelSectionText(driverName, modelId, printerName, L"BmpDll");
}

std::vector<CLanguageEntry> ReadLanguageEntries(const std::wstring& modelDataFile) {
  CTraceScope trace(L"ReadLanguageEntries");
  std::vector<CLanguageEntry> entries;
  if (modelDataFile.empty()) return entries;
  std::wstring section = ReadSection(modelDataFile, L"Language");
  // Lines are separated by single nulls, and a line with no "=" or with an empty key is skipped.
  // Only the first two comma fields are parsed: "Jpn=11,1,x" gives primary 0x11 and sub 1, while
  // "Eng=9" leaves sub at -1.
  for (size_t pos = 0; pos < section.size();) {
    size_t end = section.find(L'\0', pos);
    if (end == std::wstring::npos) end = section.size();
    std::wstring_view line(section.data() + pos, end - pos);
    pos = end + 1;
    size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) continue;
    CLanguageEntry entry;
    entry.section = std::wstring(TrimView(line.substr(0, eq)));
    if (entry.section.empty()) continue;
    std::wstring_view value = line.substr(eq + 1);
    size_t comma = value.find(L',');
    entry.primary = ParseHex(value.substr(0, comma));
    if (comma != std::wstring_view::npos) {
      std::wstring_view rest = value.substr(comma + 1);
      entry.sub = ParseHex(rest.substr(0, rest.find(L',')));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

int ChooseLanguageEntry(const std::vector<CLanguageEntry>& entries, LANGID language) {
  CTraceScope trace(L"ChooseLanguageEntry");
  if (entries.empty()) return -1;
  // An entry whose primary or sub failed to parse holds -1 and never matches exactly, because the
  // parts of a LANGID are never negative.
  const int primary = PRIMARYLANGID(language);
  const int sub = SUBLANGID(language);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].primary == primary && entries[i].sub == sub) return static_cast<int>(i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].primary == LANG_ENGLISH) return static_cast<int>(i);
  }
  return 0;
}

std::wstring ChooseResourceLibrary(const std::wstring& modelDataFile, LANGID language) {
  CTraceScope trace(L"ChooseResourceLibrary");
  std::vector<CLanguageEntry> entries = ReadLanguageEntries(modelDataFile);
  const std::wstring dir = DirectoryOf(modelDataFile);
  auto existing = [&](const CLanguageEntry& entry) -> std::wstring {
    std::wstring name = ReadIniText(modelDataFile, entry.section.c_str(), L"ResDll");
    if (name.empty()) return {};
    std::wstring path = dir + L"\\" + name;
    // Existence is checked in the model data file's directory, but only the name is returned;
    // GetResourceLibraryPath joins it to the install directory instead.
    return (FitsFixedText(path) && IsExistingFile(path)) ? name : std::wstring();
  };
  // 1033 is the second try. When the requested language is already 1033, the same entry is checked
  // twice, and an empty entry list ends the search at once.
  for (LANGID lang : {language, static_cast<LANGID>(1033)}) {
    int chosen = ChooseLanguageEntry(entries, lang);
    if (chosen < 0) return {};
    std::wstring name = existing(entries[chosen]);
    if (!name.empty()) return name;
  }
  for (const CLanguageEntry& entry : entries) {
    std::wstring name = existing(entry);
    if (!name.empty()) return name;
  }
  return {};
}

std::wstring GetResourceLibraryPath(const std::wstring& driverName, const std::wstring& modelId,
                                    const std::wstring& printerName, LANGID language) {
  CTraceScope trace(L"GetResourceLibraryPath");
  std::wstring dataFile = GetModelDataFile(driverName, modelId, printerName);
  if (dataFile.empty()) return {};
  std::wstring name = ChooseResourceLibrary(dataFile, language);
  if (name.empty()) return {};
  std::wstring dir = GetInstallDirectory(driverName, printerName);
  if (dir.empty()) return {};
  std::wstring path = dir + name;
  return FitsFixedText(path) ? path : std::wstring();
}
