// stmctl send "PRINTER" COMMAND [--job ID --name-type T --name TEXT]: one
// printer command through a command channel, and the printer's reply.
//
// The channel is opened here before the sender thread starts, as window-less
// users of a command channel do: the first of the network channel 4 and the
// local channel 0x10000005 (the reset channel's candidates of the status
// window) that the printer offers with the command mode bits. On channel 4 the
// print server check follows, so the command is built in the form that
// printer takes: framed inside an SNMP GetRequest when it is SNMP-framed.
// The cartridge information commands (ii0, ii1) add the decoded "chip".
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/comm/qvcmdchnl.h"
#include "core/consumables/chipreply.h"
#include "foundation/baseinfo.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/textconv.h"

namespace {

// Longer than any wait the channel can need: the thread's start delay, one
// send and a 5 s receive time-out.
constexpr DWORD kReplyWaitMs = 15000;
const DWORD kCommandChannels[] = {qvcmd::kNetworkChannel, qvcmd::kLocalChannel};

struct CSendArgs {
  std::wstring printer;
  std::wstring command;
  DWORD jobId = 0;
  BYTE nameType = 0;
  std::string name;  // job name table: the text in the ANSI code page
};

bool ParseNumber(const wchar_t* text, unsigned long max, unsigned long& value) {
  if (text == nullptr || *text == L'\0' || *text == L'-') return false;
  wchar_t* end = nullptr;
  errno = 0;
  value = std::wcstoul(text, &end, 0);
  return errno == 0 && end != nullptr && *end == L'\0' && value <= max;
}

// Empty on success, else what is wrong.
std::string ParseArgs(int argc, wchar_t** argv, CSendArgs& args) {
  args.printer = argv[0];
  args.command = argv[1];
  for (int i = 2; i < argc; i += 2) {
    const std::wstring option = argv[i];
    const wchar_t* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) return "missing value for " + ToUtf8(option);
    unsigned long number = 0;
    if (option == L"--job") {
      if (!ParseNumber(value, 0xFFFFFFFFul, number)) return "--job takes a 32-bit number";
      args.jobId = static_cast<DWORD>(number);
    } else if (option == L"--name-type") {
      if (!ParseNumber(value, 0xFFul, number)) return "--name-type takes a number from 0 to 255";
      args.nameType = static_cast<BYTE>(number);
    } else if (option == L"--name") {
      const int length = static_cast<int>(wcslen(value));
      BOOL lossy = FALSE;
      std::string bytes(static_cast<size_t>(length) * 2, '\0');
      const int n = length == 0 ? 0
                                : WideCharToMultiByte(CP_ACP, 0, value, length, bytes.data(),
                                                      static_cast<int>(bytes.size()), nullptr, &lossy);
      if ((length > 0 && n <= 0) || lossy) return "--name does not fit the ANSI code page";
      bytes.resize(static_cast<size_t>(n));
      if (bytes.size() > prncmd::kMaxJobNameTable) return "--name is longer than 32 bytes";
      args.name = bytes;
    } else {
      return "unknown option " + ToUtf8(option);
    }
  }
  return {};
}

// The binding and the enterprise number are found through the process's
// printer information record, as inside the monitor.
bool SetRecord(const std::wstring& printer, const std::wstring& driver) {
  if (printer.size() >= kMaxText || driver.size() >= kMaxText) return false;
  CBaseInfo& info = BaseInfo();
  wcscpy(info.m_szPrinterName, printer.c_str());
  wcscpy(info.m_szDriverName, driver.c_str());
  return true;
}

// Queues the command in the form the open channel needs; 1 queued, 0 not
// built, -1 not a command.
int QueueCommand(CQvCmdChnl& channel, const CSendArgs& args) {
  const std::wstring& c = args.command;
  auto raw = [&](const uint8_t* bytes, size_t n) { return channel.AddSendRequest(bytes, static_cast<int>(n)) ? 1 : 0; };
  if (c == L"pj") return raw(prncmd::kDischargePaper, sizeof(prncmd::kDischargePaper));
  if (c == L"pe") return raw(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  if (c == L"rs") return raw(prncmd::kStopReset, sizeof(prncmd::kStopReset));
  if (c == L"ii0") return channel.SendCartridgeInfoCommand(0);
  if (c == L"ii1") return channel.SendCartridgeInfoCommand(1);
  if (c == L"ex") return channel.SendCsicReplacementReset();
  if (c == L"rj") {
    return channel.ResetPrinterRJ(args.jobId, args.nameType, reinterpret_cast<const BYTE*>(args.name.data()),
                                  static_cast<int>(args.name.size()));
  }
  if (c == L"status") {
    if (!channel.IsSnmpFramedChannel()) return raw(prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest));
    prncmd::CommandBuffer packet;
    const int n = channel.MakeSnmpPacket(prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest), packet);
    return n > 0 ? raw(packet.data(), static_cast<size_t>(n)) : 0;
  }
  return -1;
}

bool IsCommand(const std::wstring& c) {
  for (const wchar_t* known : {L"status", L"pj", L"pe", L"rs", L"ii0", L"ii1", L"ex", L"rj"})
    if (c == known) return true;
  return false;
}

// Printable ASCII as it is, anything else as '.'.
std::string ReplyText(const std::vector<BYTE>& reply) {
  std::string text;
  for (BYTE b : reply) text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
  return text;
}

void OnSent(void* userData, UINT, WPARAM, LPARAM) { SetEvent(static_cast<HANDLE>(userData)); }

// The cartridge information answer decoded; null for a field not reported.
nlohmann::ordered_json ChipJson(const std::vector<BYTE>& reply, int index) {
  CartridgeChipRecord records[kChipCartridgeCount];
  nlohmann::ordered_json chip;
  chip["decoded"] = AnalyzeInfomationData(reply.data(), static_cast<int>(reply.size()), records, index) == 1;
  const CartridgeChipRecord& r = records[index];
  auto byte = [](uint8_t v) { return v == kChipByteNotReported ? nlohmann::ordered_json() : nlohmann::ordered_json(v); };
  auto word = [](uint16_t v) { return v == kChipWordNotReported ? nlohmann::ordered_json() : nlohmann::ordered_json(v); };
  chip["version"] = byte(r.version);
  chip["production_year"] = byte(r.productionYear);
  chip["production_month"] = byte(r.productionMonth);
  chip["ic1"] = word(r.ic1);
  chip["ic2"] = word(r.ic2);
  chip["ik1"] = byte(r.ik1);
  chip["ik2"] = byte(r.ik2);
  chip["maker_text"] = ReplyText(std::vector<BYTE>(r.makerText.begin(), r.makerText.end()));
  chip["genuine"] = IsGenuineMakerText(r.makerText);
  return chip;
}

}  // namespace

int CmdSend(int argc, wchar_t** argv) {
  if (argc < 2 || !IsCommand(argv[1])) return Usage();
  CSendArgs args;
  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(argv[0]);
  out["command"] = ToUtf8(argv[1]);
  auto fail = [&](const std::string& error) {
    out["error"] = error;
    PrintJson(out.dump());
    return 1;
  };
  const std::string bad = ParseArgs(argc, argv, args);
  if (!bad.empty()) return fail(bad);
  if (!SetRecord(args.printer, GetPrinterDriverName(args.printer))) return fail("printer name too long");

  CQvCmdChnl channel(qvapi::kNamePrinter, args.printer.c_str());
  if (!channel.IsEnabled()) return fail("the bidirectional library is not available");
  DWORD opened = 0;
  for (DWORD candidate : kCommandChannels) {
    if (channel.SelectChannel(candidate, CQvCmdChnl::kCommandModeMask) == 1 && channel.OpenChannel() > 0) {
      opened = candidate;
      break;
    }
  }
  if (opened == 0) return fail("the printer offers no command channel (4 or 0x10000005)");
  if (opened == qvcmd::kNetworkChannel) channel.CheckPrintServer();
  out["channel"] = opened;
  out["print_server_type"] = channel.PrintServerType();

  CScopedHandle sent(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!sent) return fail("no event");
  if (QueueCommand(channel, args) != 1) return fail("the command could not be built for this channel");
  if (channel.StartBlockingThread(&OnSent, sent.Get()) != 1) return fail("the sender thread did not start");
  const bool answered = WaitForSingleObject(sent.Get(), kReplyWaitMs) == WAIT_OBJECT_0;
  CQvSendReply record;
  const bool taken = answered && channel.GetSendReply(record) == 1;
  channel.EndBlockingThread(1);
  channel.CloseChannel();
  if (!taken) return fail("no result from the sender thread");

  out["sent_hex"] = ToHex(record.request.data(), record.request.size());
  out["result"] = record.result;
  out["reply_hex"] = ToHex(record.reply.data(), record.reply.size());
  out["reply_text"] = ReplyText(record.reply);
  if (opened == qvcmd::kNetworkChannel) out["snmp_error_status"] = channel.LastSnmpErrorStatus();
  if (record.result < 0) return fail("the send or receive failed");
  if (args.command == L"ii0" || args.command == L"ii1") out["chip"] = ChipJson(record.reply, args.command == L"ii1");
  PrintJson(out.dump());
  return 0;
}
