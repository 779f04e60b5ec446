// Status thread of the status window: polls for as long as the window
// lives. While the driver prints (its named section "V_STMS_" + name
// exists), the driver's own monitoring talks to the printer and stores each
// reply in the monitoring key; the thread then only takes that reply
// (ComStatus 1 -> 2) every second and leaves the printer alone. Otherwise it
// checks the printer's model once, reads the status itself at the local or
// network interval and stores it in the monitoring key for the window.
//
//   CDetailQvStatus status(qvapi::kNamePrinter, printerName);
//   status.Initialize(printerName, portName, modelId, printerName);
//   status.SetLocalInterval(localSeconds);        // optional, before or after start
//   status.StartStatusThread(hwnd, nullptr, nullptr);
//   ... WM_RESULT_QVSTATUS 1: read Status and Channel from the monitoring key ...
//   status.EndStatusThread(TRUE);
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "core/comm/qvstatchannel.h"

// The result a ComStatus value of the monitoring key stands for: 0 -> -1,
// 1 -> 1, 3 -> -2, 4 -> -3, 5 -> -4, anything else (2 = taken) -> 0.
int ComStatusResult(DWORD comStatus);

class CDetailQvStatus : public CQvStatChannel {
 public:
  static constexpr int kDefaultLocalInterval = 5;     // seconds
  static constexpr int kDefaultNetworkInterval = 30;  // seconds

  CDetailQvStatus(int nameKind, const wchar_t* name);
  ~CDetailQvStatus() override;

  // Names of the printer and the monitor map name "V_STMS_" + mapNamePart
  // with every backslash made a slash. False while the thread runs, or when
  // a name does not fit 259 characters.
  BOOL Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                  const wchar_t* mapNamePart);

  // Printing: 1 when the monitoring key holds a Status reply, else -1.
  // Not printing: reads the printer and stores the reply as Status and the
  // channel as Channel: 1 stored; 0 no status yet (or no monitoring key);
  // -1 no channel or the read failed; -2 the channel is gone (-17) or no
  // memory for the reply.
  int GetPrinterStatus() override;
  // StatusChannelTable: 4, 0x10000005, 0x10010003, 0x10000003, 0x02000001.
  DWORD EnumChannel(int index) override;

  // 1 the printer is the model; -2 another model; -1 its device ID names
  // no model.
  int CheckModelIDFromQVAPI();

  // Seconds until the next cycle: 1 while printing; the local interval
  // without an open channel; the network interval on a channel whose mode
  // has bit 0x8000, else the local one. Never below 1.
  static int ChooseInterval(bool printing, bool channelOpen, WORD channelMode, int localSeconds,
                            int networkSeconds);
  // The same for the object's present state.
  int NextInterval() const;

  // Printing as the last cycle saw it; the window may set it too.
  bool IsPrinting() const { return m_bPrinting.load(); }
  void SetPrinting(bool printing) { m_bPrinting.store(printing); }
  const wchar_t* GetMonitorMapName() const { return m_szMonitorMapName.c_str(); }
  // Whether the driver's printing section exists now.
  bool IsPrintingSectionPresent() const;
  int GetLocalInterval() const { return m_nLocalInterval.load(); }
  int GetNetworkInterval() const { return m_nNetworkInterval.load(); }
  // The window overwrites the periods with the driver's; taken from the
  // next cycle on.
  void SetLocalInterval(int seconds) { m_nLocalInterval.store(seconds); }
  void SetNetworkInterval(int seconds) { m_nNetworkInterval.store(seconds); }

 protected:
  void QvStatusThreadMain(CWorkerRun& run) override;

 private:
  // Result of one cycle: from ComStatus while printing, else from the model
  // check until the model is confirmed.
  int CycleResult(bool printing, bool& modelConfirmed);
  // The printer's monitoring key, by printer name, else by port name.
  bool FindMonitorKey(std::wstring& path) const;

  std::atomic<bool> m_bPrinting{false};
  std::wstring m_szModelID;
  std::wstring m_szPrinterName;
  std::wstring m_szPortName;
  std::wstring m_szMonitorMapName;
  std::atomic<int> m_nLocalInterval{kDefaultLocalInterval};
  std::atomic<int> m_nNetworkInterval{kDefaultNetworkInterval};
  // From the process's printer record when it names the same printer: what
  // a monitoring key created here needs for its defaults.
  std::wstring m_szDriverName;
  std::wstring m_szModelDataFile;
};
