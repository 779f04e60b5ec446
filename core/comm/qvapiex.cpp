/*
 * Sends commands on an open channel, reads the replies, and builds fixed command buffers. CQvApiEx
 * sends through the library's QvSend entry point and reads the reply in two QvReceive calls: one
 * to learn the size, one to fill a buffer. CQvApiEx2 adds network handling. An enterprise number
 * is read from a driver setting (LoadSnmpEnterprise) and used to frame commands as SNMP packets.
 * CheckPrintServer probes a network channel with a framed status request and stores the print
 * server type. That stored type decides whether requests are framed and which job-reset form is
 * built, so the enterprise number must be loaded, and the probe run, before the builders.
 */
#include "core/comm/qvapiex.h"

#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "core/comm/devicemodel.h"
#include "core/comm/qvguard.h"
#include "core/comm/snmpreply.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"

namespace {

// Clears the buffer and copies the command in. The length must fit the buffer; both callers pass
// the size of a fixed command array.
int Copy(const uint8_t* command, size_t length, prncmd::CommandBuffer& out) {
  out.fill(0);
  std::memcpy(out.data(), command, length);
  return static_cast<int>(length);
}

// Job name tables of 0 to 32 bytes, as the builders take them.
bool ValidTable(const BYTE* table, int n) {
  // An empty table may be null. For example, n = 0 with a null table passes, and n = 33 is
  // refused.
  return n >= 0 && static_cast<size_t>(n) <= prncmd::kMaxJobNameTable && (n == 0 || table != nullptr);
}

// The enterprise number every SNMP-framed command starts from; null, and the
// caller's trace says why, when the setting gave none.
const prncmd::SnmpEnterprise* FramingEnterprise(const std::optional<prncmd::SnmpEnterprise>& enterprise,
                                                CTraceScope& trace) {
  // The returned pointer points into the optional, so it is valid only while that optional lives
  // unchanged.
  if (enterprise) return &*enterprise;
  trace.Write(L"No enterprise number (%ls): no SNMP-framed command\n", qvcmd::kSnmpEnterpriseValue);
  return nullptr;
}

using NetWkBuilder = size_t (*)(const prncmd::SnmpEnterprise&, uint32_t, uint8_t, const uint8_t*, size_t,
                                prncmd::CommandBuffer&);

// Both network job-reset forms: a cleared buffer, then the command only with
// an enterprise number and a table the builders take.
int BuildNetWkReset(NetWkBuilder build, const std::optional<prncmd::SnmpEnterprise>& enterprise,
                    CTraceScope& trace, DWORD jobId, BYTE nameType, const BYTE* table, int n,
                    prncmd::CommandBuffer& out) {
  // The buffer is cleared before any check, so a refusal hands back zeros with a length of 0.
  out.fill(0);
  const prncmd::SnmpEnterprise* framing = FramingEnterprise(enterprise, trace);
  if (framing == nullptr || !ValidTable(table, n)) return 0;
  return static_cast<int>(build(*framing, jobId, nameType, table, static_cast<size_t>(n), out));
}

}  // namespace

// ---- CQvApiEx ----------------------------------------------------------------

int CQvApiEx::CommonQVSend(const BYTE* data, int length, std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx::CommonQVSend");
  // The reply is cleared first, so every early failure returns an empty reply.
  reply.clear();
  const int handle = QvChannelHandle();
  if (handle <= 0) {
    trace.Write(L"Channel is not open (%d)\n", handle);
    return qvcmd::kChannelNotOpen;
  }
  PFN_QvSend send = QvSendEntry();
  if (send == nullptr) {
    trace.Write(L"Error : no QvSend entry point\n");
    return qvcmd::kNoEntryPoint;
  }
  trace.Dump(data, length, L"Send_Data:");
  // A negative send result is returned as it stands. Otherwise the reply is read straight after
  // the send.
  const int result = QvGuardedCall(trace, L"QvSend", [&] { return send(handle, data, length); });
  if (result < 0) return result;
  return GetPrinterReply(reply);
}

int CQvApiEx::GetPrinterReply(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx::GetPrinterReply");
  return ReceiveReply(qvcmd::kReplyTimeoutMs, reply);
}

int CQvApiEx::GetCsicReplacementReset(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx::GetCsicReplacementReset");
  return CommonQVSend(prncmd::kCsicReplacementReset, sizeof(prncmd::kCsicReplacementReset), reply);
}

int CQvApiEx::ReceiveReply(int timeoutMs, std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx::ReceiveReply");
  reply.clear();
  const int handle = QvChannelHandle();
  if (handle <= 0) {
    trace.Write(L"Error : channel is not open (%d)\n", handle);
    return qvcmd::kChannelNotOpen;
  }
  PFN_QvReceive receive = QvReceiveEntry();
  if (receive == nullptr) {
    trace.Write(L"Error : no QvReceive entry point\n");
    return qvcmd::kNoEntryPoint;
  }

  int size = 0;
  // The first call passes no buffer and only reports the size. kNothingArrived is a timeout and
  // yields 0, not an error. kNeedBuffer is the expected negative here, and any other negative is
  // returned.
  int result = QvGuardedCall(trace, L"QvReceive(1st)", [&] { return receive(handle, nullptr, &size, timeoutMs); });
  if (result == qvapi::kNothingArrived) {
    trace.Write(L"No reply within %d ms\n", timeoutMs);
    return 0;
  }
  if (result < 0 && result != qvapi::kNeedBuffer) return result;
  // A size above kMaxReplyBytes is refused before any allocation.
  if (size < 0 || size > qvcmd::kMaxReplyBytes) {
    trace.Write(L"Reply size %d refused\n", size);
    return qvcmd::kOutOfMemory;
  }

  std::vector<BYTE> buffer;
  try {
    // One spare zero byte is allocated beyond the reported size. A bad_alloc is turned into
    // kOutOfMemory instead of escaping.
    buffer.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    trace.Write(L"No memory for a reply of %d bytes\n", size);
    return qvcmd::kOutOfMemory;
  }
  // filled is both in and out: it carries the room given and comes back as the byte count written.
  int filled = size;
  result = QvGuardedCall(trace, L"QvReceive(2nd)",
                         [&] { return receive(handle, buffer.data(), &filled, timeoutMs); });
  if (result == qvapi::kNothingArrived) {
    trace.Write(L"No reply within %d ms\n", timeoutMs);
    return 0;
  }
  if (result < 0) return result;
  // The library was given room for `size` bytes; it cannot have written more.
  if (filled < 0) filled = 0;
  // For example, with size 40 a reported count of 52 is trimmed to 40.
  if (filled > size) filled = size;
  buffer.resize(static_cast<size_t>(filled));
  reply = std::move(buffer);
  trace.Dump(reply.data(), filled, L"Receive_Data:");
  return filled;
}

// ---- enterprise number ---------------------------------------------------------

std::optional<prncmd::SnmpEnterprise> SnmpEnterpriseFromSetting(DWORD value) {
  CTraceScope trace(L"SnmpEnterpriseFromSetting");
  // All bits set marks a setting that is absent.
  if (value == static_cast<DWORD>(-1)) {
    trace.Write(L"%ls is not set: no SNMP-framed command is sent\n", qvcmd::kSnmpEnterpriseValue);
    return std::nullopt;
  }
  // An empty result is passed through, so callers see nullopt both for an unset value and for one
  // that cannot be encoded.
  std::optional<prncmd::SnmpEnterprise> e = prncmd::EncodeEnterprise(value);
  if (!e) {
    trace.Write(L"%ls %lu is not a two-byte sub-identifier (128 to 16383): no SNMP-framed command is sent\n",
                qvcmd::kSnmpEnterpriseValue, static_cast<unsigned long>(value));
  }
  return e;
}

std::optional<prncmd::SnmpEnterprise> ReadSnmpEnterprise(const std::wstring& driverName,
                                                         const std::wstring& printerName) {
  CTraceScope trace(L"ReadSnmpEnterprise");
  return SnmpEnterpriseFromSetting(GetDriverDword(qvcmd::kSnmpEnterpriseValue, driverName, printerName));
}

// ---- CQvApiEx2 -----------------------------------------------------------------

bool CQvApiEx2::LoadSnmpEnterprise(const std::wstring& driverName, const std::wstring& printerName) {
  CTraceScope trace(L"CQvApiEx2::LoadSnmpEnterprise");
  // Each call overwrites the stored number, so a failed read also drops one loaded earlier.
  m_snmpEnterprise = ReadSnmpEnterprise(driverName, printerName);
  return m_snmpEnterprise.has_value();
}

bool CQvApiEx2::IsSnmpFramedChannel() const {
  // Framing applies only after CheckPrintServer has stored the SNMP-framed type for a network
  // channel.
  return IsNetworkChannel() && m_iPrintServerType.load() == qvcmd::kServerSnmpFramed;
}

int CQvApiEx2::GetPrinterReply(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx2::GetPrinterReply");
  if (IsNetworkChannel()) return GetSnmpReply(reply);
  return CQvApiEx::GetPrinterReply(reply);
}

int CQvApiEx2::GetSnmpReply(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx2::GetSnmpReply");
  std::vector<BYTE> packet;
  // On a network channel the reply waits kSnmpReplyTimeoutMs. A result of 0 or below is returned
  // with an empty reply.
  const int result = ReceiveReply(qvcmd::kSnmpReplyTimeoutMs, packet);
  reply.clear();
  if (result <= 0) return result;

  const snmp::ReplyResult r = snmp::ParseSnmpReply(packet.data(), packet.size());
  if (r.status == snmp::ReplyStatus::kMalformed) {
    trace.Write(L"Packet result error\n");
    return 0;
  }
  // This is stored for both error and normal replies, so a good reply replaces an earlier error
  // status.
  m_bySnmpErrorStatus.store(r.errorStatus);
  if (r.status == snmp::ReplyStatus::kError) {
    trace.Write(L"error-status : %d, error-index : %d\n", r.errorStatus, r.errorIndex);
    return 0;
  }
  if (r.status != snmp::ReplyStatus::kReply) {
    trace.Write(L"No reply value (%d bindings)\n", static_cast<int>(r.bindings));
    return 0;
  }
  // Only the value bytes are kept. For example, offset 30 and length 12 copy packet bytes 30 to
  // 41.
  reply.assign(packet.begin() + static_cast<std::ptrdiff_t>(r.replyOffset),
               packet.begin() + static_cast<std::ptrdiff_t>(r.replyOffset + r.replyLength));
  return static_cast<int>(reply.size());
}

int CQvApiEx2::GetCsicReplacementReset(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx2::GetCsicReplacementReset");
  reply.clear();
  if (!IsCommandChannelOpen()) return qvcmd::kChannelNotOpen;
  // A framed network channel gets the packet form. Otherwise only the selected local channel gets
  // the raw command, and any other channel gets kFailed.
  if (IsSnmpFramedChannel()) return GetCsicReplacementResetNetWork(reply);
  if (QvChannelSelected() && QvSelectedChannel() == qvcmd::kLocalChannel) {
    return CommonQVSend(prncmd::kCsicReplacementReset, sizeof(prncmd::kCsicReplacementReset), reply);
  }
  trace.Write(L"No cartridge replacement reset on channel 0x%X\n", static_cast<unsigned>(QvSelectedChannel()));
  return qvcmd::kFailed;
}

int CQvApiEx2::GetCsicReplacementResetNetWork(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx2::GetCsicReplacementResetNetWork");
  reply.clear();
  prncmd::CommandBuffer packet;
  // Without an enterprise number Frame gives 0, so nothing is sent.
  const int length = Frame(prncmd::kCsicReplacementReset, sizeof(prncmd::kCsicReplacementReset), packet);
  if (length == 0) return qvcmd::kFailed;
  return CommonQVSend(packet.data(), length, reply);
}

int CQvApiEx2::GetPrinterStatus(std::vector<BYTE>& reply) {
  CTraceScope trace(L"CQvApiEx2::GetPrinterStatus");
  reply.clear();
  prncmd::CommandBuffer packet;
  const int length = Frame(prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest), packet);
  if (length == 0) return qvcmd::kFailed;
  return CommonQVSend(packet.data(), length, reply);
}

int CQvApiEx2::CheckPrintServer() {
  CTraceScope trace(L"CQvApiEx2::CheckPrintServer");
  // A non-network channel is not probed, and the stored type is left unchanged.
  if (!IsNetworkChannel()) return qvcmd::kServerUnknown;

  const std::wstring deviceId = QvChannelDeviceId();
  const std::optional<std::wstring_view> commandSets = DeviceIdField(deviceId, L"CMD:");
  if (!commandSets) {
    trace.Write(L"No CMD: field in the device ID\n");
    return qvcmd::kServerUnknown;
  }
  // D4 is searched for anywhere in the CMD: field text.
  if (commandSets->find(L"D4") == std::wstring_view::npos) {
    trace.Write(L"CMD: field without D4\n");
    return qvcmd::kServerUnknown;
  }
  if (!m_snmpEnterprise) {
    // Without the prefix nothing framed can be sent, so nothing can be learnt.
    trace.Write(L"No enterprise number: print server type left at %d\n", m_iPrintServerType.load());
    return qvcmd::kServerUnknown;
  }
  std::vector<BYTE> reply;
  // Any reply with at least one value byte marks the server as framed. No reply, an SNMP error, or
  // a failure marks the older form.
  const int type = GetPrinterStatus(reply) > 0 ? qvcmd::kServerSnmpFramed : qvcmd::kServerOlderForm;
  m_iPrintServerType.store(type);
  trace.Write(L"result : Print Server Type = %d\n", type);
  return type;
}

int CQvApiEx2::Frame(const BYTE* command, int m, prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::Frame");
  out.fill(0);
  const prncmd::SnmpEnterprise* framing = FramingEnterprise(m_snmpEnterprise, trace);
  // A command length of 0 or below, or a missing enterprise number, yields 0. MakeSnmpPacket also
  // yields 0 when the command does not fit.
  if (framing == nullptr || m <= 0) return 0;
  const size_t length = prncmd::MakeSnmpPacket(*framing, command, static_cast<size_t>(m), out);
  if (length == 0) trace.Write(L"Command of %d bytes does not fit a packet\n", m);
  return static_cast<int>(length);
}

int CQvApiEx2::MakeSnmpPacket(const BYTE* command, int m, prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::MakeSnmpPacket");
  return Frame(command, m, out);
}

int CQvApiEx2::BuildLocalRJcommand(DWORD jobId, BYTE nameType, const BYTE* table, int n,
                                   prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::BuildLocalRJcommand");
  out.fill(0);
  // The local form needs no enterprise number, only a valid table.
  if (!ValidTable(table, n)) {
    trace.Write(L"Error : job name table of %d bytes refused\n", n);
    return 0;
  }
  return static_cast<int>(prncmd::BuildLocalRJcommand(jobId, nameType, table, static_cast<size_t>(n), out));
}

int CQvApiEx2::BuildNetWkRJcommand(DWORD jobId, BYTE nameType, const BYTE* table, int n,
                                   prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::BuildNetWkRJcommand");
  return BuildNetWkReset(&prncmd::BuildNetWkRJcommand, m_snmpEnterprise, trace, jobId, nameType, table, n, out);
}

int CQvApiEx2::BuildNetWkRJcommandMibD4(DWORD jobId, BYTE nameType, const BYTE* table, int n,
                                        prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::BuildNetWkRJcommandMibD4");
  return BuildNetWkReset(&prncmd::BuildNetWkRJcommandMibD4, m_snmpEnterprise, trace, jobId, nameType, table, n, out);
}

int CQvApiEx2::MakeResetRJRequest(DWORD jobId, BYTE nameType, const BYTE* table, int n,
                                  prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::MakeResetRJRequest");
  // The table is checked first, so the refusal is the same whichever form would have been built.
  if (!ValidTable(table, n)) {
    trace.Write(L"Job name table of %d bytes refused\n", n);
    out.fill(0);
    return 0;
  }
  // A network channel whose stored type is neither known form falls through to the local form.
  // This includes a channel that CheckPrintServer never probed.
  if (IsNetworkChannel()) {
    const int type = m_iPrintServerType.load();
    if (type == qvcmd::kServerSnmpFramed) return BuildNetWkRJcommandMibD4(jobId, nameType, table, n, out);
    if (type == qvcmd::kServerOlderForm) return BuildNetWkRJcommand(jobId, nameType, table, n, out);
  }
  return BuildLocalRJcommand(jobId, nameType, table, n, out);
}

int CQvApiEx2::MakeCartridgeInfoRequest(int index, prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::MakeCartridgeInfoRequest");
  out.fill(0);
  // Only requests 0 and 1 exist, and any other index leaves a zeroed buffer with a length of 0.
  if (index != 0 && index != 1) {
    trace.Write(L"Error : no cartridge information request %d\n", index);
    return 0;
  }
  const uint8_t* command = index == 0 ? prncmd::kCartridgeInfo0 : prncmd::kCartridgeInfo1;
  const int length = static_cast<int>(sizeof(prncmd::kCartridgeInfo0));
  // On a framed channel the command is wrapped in an SNMP packet; otherwise it is copied as it
  // stands.
  if (IsSnmpFramedChannel()) return Frame(command, length, out);
  return Copy(command, static_cast<size_t>(length), out);
}

int CQvApiEx2::MakeCsicReplacementResetRequest(prncmd::CommandBuffer& out) {
  CTraceScope trace(L"CQvApiEx2::MakeCsicReplacementResetRequest");
  const int length = static_cast<int>(sizeof(prncmd::kCsicReplacementReset));
  // The same choice as for the cartridge requests: framed only on an SNMP-framed channel.
  if (IsSnmpFramedChannel()) return Frame(prncmd::kCsicReplacementReset, length, out);
  return Copy(prncmd::kCsicReplacementReset, static_cast<size_t>(length), out);
}
