// The model data file ("profile") of a printer model and the driver modules it
// names: printer module (PrnDll), bitmap library (BmpDll) and the resource
// library of the user's language (section "Language", key ResDll).
// Every answer is empty when a file, key or directory is missing or a path
// would not fit a kMaxText buffer.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Setting Profile of the driver when it names an existing file, else the
// model's entry of the profile table. Driver name and model ID are required;
// the settings are read by printer when a printer name is given.
std::wstring GetModelDataFile(const std::wstring& driverName, const std::wstring& modelId,
                              const std::wstring& printerName);

// Install directory plus the PrnDll / BmpDll named in the model's section.
std::wstring GetPrinterModulePath(const std::wstring& driverName, const std::wstring& modelId,
                                  const std::wstring& printerName);
std::wstring GetBitmapLibraryPath(const std::wstring& driverName, const std::wstring& modelId,
                                  const std::wstring& printerName);

// Install directory plus the ResDll of the language section chosen for
// `language` (the user's default language unless given).
std::wstring GetResourceLibraryPath(const std::wstring& driverName, const std::wstring& modelId,
                                    const std::wstring& printerName,
                                    LANGID language = GetUserDefaultLangID());

// One line of section "Language": "<section>=<primary>,<sub>" in hexadecimal.
struct CLanguageEntry {
  std::wstring section;
  int primary = -1;  // -1 when not a number
  int sub = -1;
};

// The lines of section "Language" of a model data file, in order.
std::vector<CLanguageEntry> ReadLanguageEntries(const std::wstring& modelDataFile);

// Index of the entry for the language: the exact primary and sub-language,
// else the first English entry (primary 9), else the first; -1 when empty.
int ChooseLanguageEntry(const std::vector<CLanguageEntry>& entries, LANGID language);

// The ResDll name of the chosen language section whose file exists in the
// directory of the model data file, falling back to 1033 and then to the
// first language section whose ResDll exists; empty when none does.
std::wstring ChooseResourceLibrary(const std::wstring& modelDataFile, LANGID language);
