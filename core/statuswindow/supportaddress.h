// The support address of a printer driver, looked up when the status window
// opens: the problem-solver key file of the driver ("software\VELMO\<driver>
// PSolver", value "KeyFile" of sub-key "E", else of the first sub-key that
// names an existing file), else the support URL ("... TS_URL", value
// "TSupportURL" of sub-key "E", else of the first sub-key that has one).
// Machine-wide keys, read in the 32-bit view too when the native one lacks
// them.
#pragma once
#include <string>

enum class SupportSource : int { kNone = 0, kKeyFile = 1, kSupportUrl = 2 };

struct CSupportAddress {
  std::wstring address;
  SupportSource source = SupportSource::kNone;
};

CSupportAddress FindSupportAddress(const std::wstring& driverName);
// The support URL alone ("TSupportURL" of the driver's TS_URL key, as
// above); empty when none.
std::wstring FindSupportUrl(const std::wstring& driverName);
