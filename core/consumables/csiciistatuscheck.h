// CsicIIStatusCheck: asks each cartridge's chip for its data (the cartridge
// information command) when the status carries no logo flags, and judges a
// cartridge whose chip names another maker as not genuine.
//
//   CsicIIStatusCheck check(ownerWindow, showWindow);
//   if (check.CheckComInkStatus(printerName, 1, 1) == 0)
//     check.LogoErrors()[0] ...                   // 1 failed, 0 passed or not asked
//
// First reads one status (CsicStatusCheck, its RC flags say which
// cartridges to ask), then prepares a command channel on a worker (the
// network channel only in its SNMP-framed form, or the local channel
// 0x10000005), and sends the queries through the channel's sender thread,
// one cartridge after the other. Runs on the caller's thread (see
// CCsicCheckWindow); the channel is closed when the call returns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/comm/qvcmdchnl.h"
#include "core/consumables/chipreply.h"
#include "core/consumables/csiccheckwindow.h"
#include "core/consumables/csicstatuscheck.h"
#include "foundation/workerthread.h"

// Which chip query belongs to which RC bit, searched in this order.
struct CartridgeQueryRow {
  int32_t rcBit;      // bit of the RC flags
  int cartridge;      // 0 black, 1 colour
  int commandIndex;   // index of SendCartridgeInfoCommand
};
extern const CartridgeQueryRow CartridgeQueryTable[2];

class CsicIIStatusCheck : public CCsicCheckWindow {
 public:
  // Request states.
  enum State { kIdle = 0, kWaiting = 1, kDone = 2 };
  // Query kind that takes the RC flags of the status.
  static constexpr int kQueryByRcFlags = 1;
  // A failed decode on an SNMP-framed channel is asked again this often in
  // all, this long apart.
  static constexpr int kMaxAttempts = 3;
  static constexpr DWORD kRetryMs = 1500;
  // The channel's sender thread gets this long before the first query.
  static constexpr DWORD kFirstQueryMs = 800;
  static constexpr DWORD kSenderPeriodMs = 500;

  CsicIIStatusCheck(HWND owner, bool showWindow);
  ~CsicIIStatusCheck() override;

  // 0 asked and judged; the status check's own error; -51 empty name, -59
  // no channel object, -62 library not usable, -61 no suitable channel,
  // -64 no cartridge to ask, -65 a query failed, -66 three answers of one
  // cartridge on an SNMP-framed channel did not decode, -99 the window's
  // loop failed.
  int CheckComInkStatus(const wchar_t* printerName, int queryKind, int rcOptional);

  const int32_t* LogoErrors() const { return m_logoErrors; }
  int State() const { return m_iState; }
  const CartridgeChipRecord& ChipRecord(int cartridge) const { return m_records[cartridge == 0 ? 0 : 1]; }
  int DecodeResult(int cartridge) const { return m_decodeResults[cartridge == 0 ? 0 : 1]; }
  const CsicStatusCheck& StatusCheck() const { return m_statusCheck; }

 protected:
  void Begin() override;
  void OnCheckEvent(UINT message, WPARAM wParam, LPARAM lParam) override;
  void StopWorkers(bool wait) override;

 private:
  static constexpr UINT_PTR kFirstQueryTimer = 1;
  static constexpr UINT_PTR kRetryTimer = 2;

  // On the worker: chooses, opens and checks the channel; 0 or the error.
  int PrepareChannel(const CWorkerRun& run);
  void OnChannelReady(int error);
  void OnFirstQuery();
  void OnSendRev(WPARAM handle, LPARAM result);
  // Asks the first pending row; false when none is pending.
  bool QueryNextRow();
  void SendQuery();
  void CheckLOGOstringErr();
  void Finish(int error);

  std::wstring m_szPrinterName;
  int m_nError = 0;
  int m_nQueryKind = 0;
  int m_nRcOptional = 0;
  CsicStatusCheck m_statusCheck;
  std::unique_ptr<CQvCmdChnl> m_pChannel;
  CWorkerThread m_channelWorker{L"CsicIIStatusCheck"};
  int m_iState = kIdle;
  int32_t m_nRc = 0;
  int32_t m_nPending = 0;
  int m_iRow = -1;
  CartridgeChipRecord m_records[kChipCartridgeCount];
  int m_decodeResults[kChipCartridgeCount] = {};
  int m_nAttempts = 0;
  int32_t m_logoErrors[2] = {};
};
