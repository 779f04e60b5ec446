// What the ink order dialog shows: the request of the ordering program
// (InkOrderExpInfo) and the data built from it and the driver's
// configuration (CInkOrderInfo): border lines, custom button texts and
// message templates, cartridge names and type codes, levels and notify
// codes, and the main message.
//
//   CInkOrderInfo info;
//   if (!info.ReBuildOrderInfo(resources, request)) return 2;
//   std::wstring message;
//   if (info.GetMainMessage(resources, {true, true}, message)) ...
//
// The printer information record must be filled for the request's printer.
// Dialog thread.
#pragma once
#include <windows.h>

#include <array>
#include <string>

#include "core/inkorder/inkordertext.h"
#include "core/status/statusbuff.h"

// The request handed to ExpInkOrderDoModal.
struct InkOrderExpInfo {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  std::wstring modelId;
  int32_t orderType = 0;       // InkOrderType
  std::wstring inkRemain;      // /L: two characters per cartridge
  std::wstring orderLink;      // the driver's shop link
  std::wstring inkTankType;
  std::wstring notifyCodes;    // /N: two digits per cartridge
  std::wstring inkCodes;       // /IC: two digits per cartridge
};

// Custom texts of the driver's ink order key, empty when absent.
struct InkOrderCustomTexts {
  std::wstring buyNow;        // Custom_BtnWhereToBuy
  std::wstring remindLater;   // Custom_BtnRemindMeLater
  std::wstring cancel;        // Custom_BtnCancel
  std::array<std::wstring, 5> messages;  // Custom_MsgMenu, _Msg20, _Msg10, _Msg05, _Msg00
};

struct InkOrderCartridge {
  std::wstring name;
  std::wstring types;   // "/"-separated type codes
  int notifyCode = 0;
};

// Shut-off modes of the dialog: 2 until OnInitDialog reads the model's
// "ShutOffDefON" (1 gives 1, else 0).
inline constexpr int kShutOffUnknown = 2;

class CInkOrderInfo {
 public:
  // Copies the request and reads the driver's configuration: border lines,
  // custom texts, ink codes, cartridge names and type codes, levels and
  // notify codes. False when the request names no printer or driver.
  bool ReBuildOrderInfo(HMODULE resources, const InkOrderExpInfo& request);

  // The main message of the order type, from the custom template or the
  // resource library's (31250 + n in shut-off mode 1, 31600 + n otherwise),
  // in the layout of string 31101 (1 or 3; anything else: no message).
  // showTypes tells per cartridge whether its type codes are shown in the
  // dialog (and so in the list of the message). 1 built, 0 not.
  int GetMainMessage(HMODULE resources, const std::array<bool, kOrderCartridges>& showTypes,
                     std::wstring& message) const;

  // Levels from the printer: the ink codes, names, notify codes and levels of
  // its two cartridges, as the menu's dialog reads them.
  bool TakePrinterLevels(HMODULE resources, const StatusBuff& status);

  const InkOrderExpInfo& Request() const { return m_request; }
  int32_t OrderType() const { return m_request.orderType; }
  const BorderLines& Borders() const { return m_borders; }
  const InkOrderCustomTexts& Custom() const { return m_custom; }
  const std::array<uint16_t, kOrderCartridges>& InkCodes() const { return m_inkCodes; }
  const std::array<InkOrderCartridge, kOrderCartridges>& Cartridges() const { return m_cartridges; }
  size_t CartridgeCount() const { return m_cartridgeCount; }
  const CartridgeValues& Levels() const { return m_levels; }
  bool LevelsKnown() const { return m_levelsKnown; }
  int ShutOffMode() const { return m_shutOffMode; }
  void SetShutOffMode(int mode) { m_shutOffMode = mode; }

  // The border line the order type stands for; 100 for the menu and others.
  int CurrentBorderLine() const;

 private:
  void ReadCartridges(HMODULE resources);

  InkOrderExpInfo m_request;
  BorderLines m_borders = kDefaultBorderLines;
  InkOrderCustomTexts m_custom;
  std::array<uint16_t, kOrderCartridges> m_inkCodes = {1, 3};
  std::array<InkOrderCartridge, kOrderCartridges> m_cartridges;
  size_t m_cartridgeCount = 0;  // cartridges with a name and type codes
  CartridgeValues m_levels;
  bool m_levelsKnown = false;
  int m_shutOffMode = kShutOffUnknown;
};

// Name and type codes of cartridge `index` (0 or 1) with ink code `inkCode`:
// the cartridge information of the printer, replaced by the driver's "011"
// onward ("111" onward for the type codes) when present. False when the
// printer has no such cartridge.
bool GetCartridgeNumber(const std::wstring& printerName, const std::wstring& driverName, HMODULE resources,
                        size_t index, uint16_t inkCode, std::wstring& name, std::wstring& types);

// The table of the three buttons' enabling (buy now, remind me later,
// cancel) by order type: MENU on, off, on; AUTO20 to AUTO05 all on; AUTO00
// on, off, on; any other type all off.
struct InkOrderButtons {
  bool buyNow;
  bool remindLater;
  bool cancel;
};
InkOrderButtons ButtonsOfOrderType(int32_t orderType);
