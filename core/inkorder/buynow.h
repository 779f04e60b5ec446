// The shop link opened for the user: the status window's buy-ink link and
// the ink order dialog's buy-now button.
//
//   OpenBuyNowURL(dialog, status->GetInkStatusURL(true));
//
// The printer is the one of the printer information record; texts come
// from the record's resource library. Window thread: the confirmation is a
// message box owned by `owner`.
#pragma once
#include <windows.h>

#include <string>

// The driver's shop link ("INK_OrderURL"; "GOVELMO" asks the URL library,
// category 2, with `extra` as its additional text) with string 31085 in
// front and `extra` appended, opened after the user confirms (string 31080,
// caption 31090; the model's "BuyInkMsgDlg" 0 skips the question). Only
// http and https links are opened. True when the link was handed to the
// shell.
bool OpenBuyNowURL(HWND owner, const std::wstring& extra);
