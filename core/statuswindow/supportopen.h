// The status window's support button: the support address found at
// start-up (a problem-solver key file, or a support URL) opened as a
// document or address. When the driver's data file asks for it
// ("SupportDialog" = 1 in the model's section), a URL is opened only after
// the user agreed (strings 1610 and 1611). A failed open shows string 1225
// followed by " 3" (key file) or " 4" (URL), caption string 1609.
#pragma once
#include <windows.h>

#include <string>

#include "core/statuswindow/supportaddress.h"

// "SupportDialog" of the model section is 1.
bool SupportQuestionWanted(const std::wstring& modelDataFile, const std::wstring& modelId);

// True when the address was opened.
bool OpenSupportAddress(HWND owner, HMODULE resources, const std::wstring& address, SupportSource source,
                        bool askFirst);
