/*
 * Opens the support address the status window found, asking first for a URL when the model data
 * file wants that. SupportQuestionWanted reads the model's flag, and the caller passes its answer
 * to OpenSupportAddress as askFirst. A failed open is reported to the user in a message box.
 */
#include "core/statuswindow/supportopen.h"

#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"
#include "foundation/shellopen.h"

bool SupportQuestionWanted(const std::wstring& modelDataFile, const std::wstring& modelId) {
  if (modelDataFile.empty() || modelId.empty()) return false;
  // Only exactly 1 counts; a missing key reads as 0.
  return GetPrivateProfileIntW(modelId.c_str(), L"SupportDialog", 0, modelDataFile.c_str()) == 1;
}

bool OpenSupportAddress(HWND owner, HMODULE resources, const std::wstring& address, SupportSource source,
                        bool askFirst) {
  CTraceScope trace(L"OpenSupportAddress");
  trace.Write(L"Source %d : %ls\n", static_cast<int>(source), address.c_str());
  if (address.empty()) return false;
  // Key files open without asking; only a URL waits for the user's yes.
  if (askFirst && source == SupportSource::kSupportUrl) {
    const std::wstring question = LoadResourceString(resources, IDS_SUPPORT_QUESTION);
    const std::wstring caption = LoadResourceString(resources, IDS_SUPPORT_QUESTION_CAPTION);
    if (MessageBoxW(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  const INT_PTR result = ShellOpener().OpenDocument(owner, address);
  // Only results above 32 count as opened.
  if (result > 32) return true;
  const std::wstring text =
      LoadResourceString(resources, IDS_SUPPORT_FAILURE) + (source == SupportSource::kKeyFile ? L" 3" : L" 4");
  const std::wstring caption = LoadResourceString(resources, IDS_SUPPORT_CAPTION);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
  return false;
}
