// The ink order dialog's printer read (printerlevels.h).
#include "core/inkorder/printerlevels.h"

#include <memory>
#include <vector>

#include "core/comm/checkmodelid.h"
#include "core/comm/qvapichannel.h"
#include "core/comm/statusread.h"
#include "core/status/printerstatus.h"
#include "core/status/statusinfo.h"
#include "foundation/diaglog.h"

// Each step can end the read with nothing. The model is checked first, then the listed channels
// are tried in order until one opens, then one status reply is read and the channel is closed. The
// reply is decoded through StatusRecordOfReply with the channel number and mode that were
// selected.
std::optional<StatusBuff> ReadInkOrderStatus(const std::wstring& printer, const std::wstring& model,
                                             const std::wstring& modelDataFile) {
  CTraceScope trace(L"ReadInkOrderStatus");
  // An empty printer or model, or a model check that returns anything but 1, gives nothing before
  // any channel object is built.
  if (printer.empty() || model.empty() || CheckModelID(printer, model) != 1) return std::nullopt;
  CQvApiChannel channel(qvapi::kNamePrinter, printer.c_str());
  if (channel.QvGetAvailableChannel() <= 0) return std::nullopt;
  qvapi::ChannelEntry entry{};
  bool open = false;
  // The loop ends at the first entry that both selects in mode 0 and opens, or when
  // GetChannelEntry has no entry i. If entry 0 fails to open and entry 1 opens, entry 1 stays
  // selected.
  for (int i = 0; !open && channel.GetChannelEntry(i, entry); ++i)
    open = channel.SelectChannel(entry.number, 0) == 1 && channel.OpenChannel() > 0;
  if (!open) {
    trace.Write(L"Error : no channel opens\n");
    return std::nullopt;
  }
  std::vector<BYTE> reply;
  const CStatusRead read = ReadStatusReply(channel, channel.GetChannelHandle(), reply);
  // The number and mode are read while the channel is still selected, before CloseChannel, because
  // decoding needs them afterwards.
  const DWORD number = channel.GetSelectedChannel();
  const WORD mode = channel.GetSelectedMode();
  channel.CloseChannel();
  // Only a read that reached kDone with a non-empty reply goes on to decoding.
  if (read.step != CStatusRead::kDone || reply.empty()) {
    trace.Write(L"Error : no status reply (%d)\n", read.result);
    return std::nullopt;
  }
  return StatusRecordOfReply(number, mode, reply.data(), static_cast<int>(reply.size()), modelDataFile);
}

std::optional<StatusBuff> StatusRecordOfReply(DWORD channel, WORD mode, const BYTE* reply, int length,
                                              const std::wstring& modelDataFile) {
  // A null reply or a length of zero or less gives nothing before the model data file is loaded.
  if (reply == nullptr || length <= 0) return std::nullopt;
  CStatusInfo info;
  info.Initialize(modelDataFile.c_str());
  // The unique_ptr frees the status object on both returns below.
  std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(channel, reply, length, 0, mode, false));
  // A status object that decodes but holds no record counts the same as no reply.
  if (!status || !status->IsRecordPresent()) return std::nullopt;
  return status->GetStatusBuff();
}
