// The cartridge levels the ink order dialog reads from the printer when the
// ordering program gives none (the menu's request): one status reply of the
// printer, turned into its decoded record.
//
//   std::optional<StatusBuff> record = ReadInkOrderStatus(printer, model, modelDataFile);
//
// Waits on the printer: call it on a worker thread, never on the dialog's.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/status/statusbuff.h"

// Nothing unless the printer answers as the model (CheckModelID: the device
// ID's "MDL:" text equals `model` exactly), one of the status channels the
// library lists, in its order, opens, and its reply decodes into a record.
std::optional<StatusBuff> ReadInkOrderStatus(const std::wstring& printer, const std::wstring& model,
                                             const std::wstring& modelDataFile);

// The decoded record of a status reply read on `channel` (its mode as the
// library lists it); nothing when it does not decode or has no record.
std::optional<StatusBuff> StatusRecordOfReply(DWORD channel, WORD mode, const BYTE* reply, int length,
                                              const std::wstring& modelDataFile);
