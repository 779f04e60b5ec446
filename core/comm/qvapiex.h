// Sending a command on an open channel of the bidirectional library and
// reading the printer's reply (CQvApiEx), and the printer commands with their
// SNMP framing for network printers (CQvApiEx2). The command channel puts its
// sender thread on top of these.
//
// The classes reach the channel underneath through a few accessors that the
// channel class supplies (open handle, selection, device ID, the QvSend and
// QvReceive entry points), so they hold no channel state of their own:
//
//   class CQvCmdChnl : public CQvApiChannel, public CQvApiEx2 {
//     int QvChannelHandle() const override { return m_hChannel; }
//     ...
//   };
//
// Every call into the library goes through the exception guard (-99).
#pragma once
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/comm/prncommand.h"
#include "core/comm/qvapi_contract.h"

// Results of this layer (besides the library's own, passed through).
namespace qvcmd {
constexpr int kFailed = -1;           // no such command here, or nothing could be framed
constexpr int kOutOfMemory = -4;      // the reply could not be held
constexpr int kNoEntryPoint = -15;    // the channel has no QvSend / QvReceive bound
constexpr int kChannelNotOpen = -16;  // no open handle

constexpr DWORD kNetworkChannel = 0x4;
constexpr DWORD kLocalChannel = 0x10000005;

// Receive time-outs: a command reply on a local channel, an SNMP reply.
constexpr int kReplyTimeoutMs = 5000;
constexpr int kSnmpReplyTimeoutMs = 2000;

// Largest reply accepted from the library; replies are a few hundred bytes
// at most, so a larger size is refused as if it could not be allocated.
constexpr int kMaxReplyBytes = 1 << 20;

// Print server types of a network channel.
constexpr int kServerUnknown = -1;
constexpr int kServerOlderForm = 0;
constexpr int kServerSnmpFramed = 1;

// Driver setting that holds the enterprise number E of the SNMP prefixes: a
// number value of the driver's settings key, given by the driver package's
// install script, e.g.
//   REGENTER = DRV, SnmpEnterprise, 16383
// It must take a two-byte sub-identifier (128 to 16383). Without it, or with
// a number outside that range, no SNMP-framed command is built or sent and
// the reason is logged.
inline constexpr wchar_t kSnmpEnterpriseValue[] = L"SnmpEnterprise";
}  // namespace qvcmd

class CQvApiEx {
 public:
  virtual ~CQvApiEx() = default;

  // Sends the bytes and reads the reply: -16 when the channel is not open, a
  // negative QvSend result as it is, else the result of GetPrinterReply.
  int CommonQVSend(const BYTE* data, int length, std::vector<BYTE>& reply);

  // Reply to the last send: its length, 0 when nothing arrived within the
  // time-out, a negative library result, or -4 when it cannot be held.
  virtual int GetPrinterReply(std::vector<BYTE>& reply);

  // Sends the cartridge replacement reset command as it stands.
  virtual int GetCsicReplacementReset(std::vector<BYTE>& reply);

 protected:
  // The channel underneath.
  virtual int QvChannelHandle() const = 0;  // open handle; -1 (or any value <= 0) when not open
  virtual bool QvChannelSelected() const = 0;
  virtual DWORD QvSelectedChannel() const = 0;
  virtual PFN_QvSend QvSendEntry() const = 0;
  virtual PFN_QvReceive QvReceiveEntry() const = 0;

  bool IsCommandChannelOpen() const { return QvChannelHandle() > 0; }

  // Size-then-fill QvReceive with the time-out; the raw reply in `reply`.
  int ReceiveReply(int timeoutMs, std::vector<BYTE>& reply);
};

// Decides the enterprise number from the driver setting's value ((DWORD)-1
// when the setting is absent): nothing, with the reason logged, when it is
// missing or its sub-identifier does not take exactly two bytes.
std::optional<prncmd::SnmpEnterprise> SnmpEnterpriseFromSetting(DWORD value);
// Reads the setting SnmpEnterprise of the driver (by printer when a printer
// name is given, else by driver) and decides as above.
std::optional<prncmd::SnmpEnterprise> ReadSnmpEnterprise(const std::wstring& driverName,
                                                         const std::wstring& printerName);

class CQvApiEx2 : public CQvApiEx {
 public:
  // On the network channel (4) reads an SNMP reply; elsewhere as CQvApiEx.
  int GetPrinterReply(std::vector<BYTE>& reply) override;
  // -16 not open; SNMP-framed network channel: the framed command; local
  // channel 0x10000005: the raw command; any other channel: -1.
  int GetCsicReplacementReset(std::vector<BYTE>& reply) override;
  int GetCsicReplacementResetNetWork(std::vector<BYTE>& reply);
  // The status request framed for SNMP; the reply length. -1 (nothing sent)
  // without an enterprise number.
  int GetPrinterStatus(std::vector<BYTE>& reply);
  // Learns the print server type of a network channel from the device ID's
  // "CMD:" field and, when it lists "D4", from whether the framed status
  // request is answered. The type, or -1 (type unchanged) when it cannot tell.
  int CheckPrintServer();

  // Builders with this channel's enterprise number; the output length, 0 when
  // nothing could be built (logged).
  int BuildLocalRJcommand(DWORD jobId, BYTE nameType, const BYTE* table, int n, prncmd::CommandBuffer& out);
  int BuildNetWkRJcommand(DWORD jobId, BYTE nameType, const BYTE* table, int n, prncmd::CommandBuffer& out);
  int BuildNetWkRJcommandMibD4(DWORD jobId, BYTE nameType, const BYTE* table, int n,
                               prncmd::CommandBuffer& out);
  int MakeSnmpPacket(const BYTE* command, int m, prncmd::CommandBuffer& out);

  // The request bytes of the command channel's operations, chosen by the
  // channel and its print server type; the length, 0 when there is nothing to
  // send. ResetPrinterRJ: SNMP-framed network -> MibD4 form, older network
  // form -> BuildNetWkRJcommand, anything else -> the raw form.
  // SendCartridgeInfoCommand (index 0 or 1) and SendCsicReplacementReset:
  // the raw command, framed on an SNMP-framed network channel.
  int MakeResetRJRequest(DWORD jobId, BYTE nameType, const BYTE* table, int n, prncmd::CommandBuffer& out);
  int MakeCartridgeInfoRequest(int index, prncmd::CommandBuffer& out);
  int MakeCsicReplacementResetRequest(prncmd::CommandBuffer& out);

  // The enterprise number of the SNMP prefixes. Without one no SNMP-framed
  // command is built or sent. Set it before the channel's sender thread
  // starts; the print server type and the last SNMP error status may be read
  // from any thread.
  void SetSnmpEnterprise(std::optional<prncmd::SnmpEnterprise> enterprise) { m_snmpEnterprise = enterprise; }
  bool LoadSnmpEnterprise(const std::wstring& driverName, const std::wstring& printerName);
  bool HasSnmpEnterprise() const { return m_snmpEnterprise.has_value(); }

  int PrintServerType() const { return m_iPrintServerType.load(); }
  void SetPrintServerType(int type) { m_iPrintServerType.store(type); }
  BYTE LastSnmpErrorStatus() const { return m_bySnmpErrorStatus.load(); }

  // Selected, channel 4 and print server type 1.
  bool IsSnmpFramedChannel() const;
  bool IsNetworkChannel() const { return QvChannelSelected() && QvSelectedChannel() == qvcmd::kNetworkChannel; }

 protected:
  // The printer's device ID as the binding reports it (empty on failure).
  virtual std::wstring QvChannelDeviceId() = 0;

  // Reads and unpacks an SNMP reply on the network channel.
  int GetSnmpReply(std::vector<BYTE>& reply);

 private:
  // Frames a plain command; the packet length or 0 (logged).
  int Frame(const BYTE* command, int m, prncmd::CommandBuffer& out);

  std::atomic<int> m_iPrintServerType{qvcmd::kServerUnknown};
  std::atomic<BYTE> m_bySnmpErrorStatus{0};
  std::optional<prncmd::SnmpEnterprise> m_snmpEnterprise;
};
