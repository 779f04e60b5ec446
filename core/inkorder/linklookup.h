// The links of ink ordering and support for the printer of the printer
// information record, by link category:
//   2  shop (ink order): "INK_OrderURL" of the driver's ink order key, with
//      the ink status appended when the model asks for it ("EnableStatUrl");
//   6  support: "TSupportURL" of the driver's support key;
//   7  smart ordering: "INK_SmartURL";
//   11 introduction: "INK_IntroURL";
//   any other category, and a setting that says "GOVELMO": the driver's URL
//   library (govelmourl.h).
//
//   BaseInfo().SetPrinterInformation(...);
//   std::wstring link;
//   if (LookUpLink(6, L"", nullptr, link)) ...
//
// Caller's thread.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/status/statusbuff.h"

enum class LinkCategory : int {
  kInkOrder = 2,
  kSupport = 6,
  kSmartOrder = 7,
  kIntroduction = 11,
};

// One status reply of the printer turned into its decoded record; nothing
// when the printer gives none or it does not decode. Asked only when the
// model appends the ink status to its shop link.
using StatusRecordSource = std::function<std::optional<StatusBuff>()>;

// The link of the category (its low byte decides). `additional` is the
// caller's text for the URL library. True with the link; false when there
// is none. Needs the record filled for the printer.
bool LookUpLink(DWORD category, const std::wstring& additional, const StatusRecordSource& status,
                std::wstring& link);

// Results of PrGetGoVelmoUrl.
inline constexpr LONG kLinkWritten = 0;
inline constexpr LONG kLinkNone = 1;
inline constexpr LONG kLinkBufferTooSmall = 2;
inline constexpr LONG kLinkNoPrinter = -1;

// Hands a link to a caller's buffer of *size bytes: needed = (characters +
// 1) * 2 goes to *size; the link is copied when the buffer holds it (0),
// else 2 (a null buffer too). A null size: 1.
LONG CopyLinkToCaller(const std::wstring& link, DWORD* size, wchar_t* buffer);
