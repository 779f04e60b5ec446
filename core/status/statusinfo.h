// CStatusInfo: status replies in, status numbers and status table rows out.
//
// This header and its sources (statusreply.cpp, statusclass.cpp,
// statustables.cpp) are platform-neutral. Building the printer status object
// itself (CreateStatusObject) adds what needs Windows on top of
// ClassifyStatus: the offline check for the offline sub button, the
// trouble-shooting help, and the object.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/status/statusbuff.h"
#include "core/status/statustables.h"

// Everything the classification of one reply, or of one status number,
// yields.
struct StatusClassResult {
  int32_t format;               // reply format of the channel
  int32_t statusNumber;         // the number the row was looked up with
  bool recordPresent;           // a decoded record is in `record`
  StatusBuff record;            // all zero when absent
  int rowIndex;                 // index into StatusInfoTable
  StatusInfoRow row;            // the table row, buttons adjusted to the connection
  StatusCategoryRow category;   // the row's category; all zero when its key has no row
};

class CPrinterStatus;    // printerstatus.h
struct StatusClassInfo;  // printerstatus.h

class CStatusInfo {
 public:
  // --- Decoding of replies of reply format 1 ---------------------------------
  // Sets the record to its start values, recognises the form by its header
  // ("@BDC ST2\r\n" binary, "@BDC ST\r\n" text) and decodes it. 1 when the
  // reply decoded and held a status, else 0 (the record may then be partly
  // filled). Reads at most `length` bytes; a length of 0 or less is empty.
  static int ConvertStatusInfo(StatusBuff& record, const uint8_t* reply, int length);
  static int ConvertBinaryStatus(StatusBuff& record, const uint8_t* reply, int length);
  static int ConvertAsciiStatus(StatusBuff& record, const uint8_t* reply, int length);
  // Reply format 2: "hbm" followed by (type, length, data) items. 1 with the
  // status number from the first data byte of the first 0xFE item; 0 when an
  // 0xFF item or the end of the reply comes first.
  static int ConvertTaggedStatus(const uint8_t* reply, int length, int32_t* statusNumber);

  // --- Classification ---------------------------------------------------------
  // Ink colours of the model (INKCOLORNUM of its model section): only the
  // first that many slots count towards the ink-state bits. Clamped to 0..8.
  void SetInkColorNum(int count);
  int InkColorNum() const { return m_inkColorNum; }

  // First ink condition word: one byte per counted slot, slot 0 lowest.
  uint64_t GetInkStateBits(const StatusBuff& record) const;
  // Second ink condition word: OR of WarningBitTable over the warnings.
  static uint64_t GetWarningBits(const StatusBuff& record);
  // The warning the status table is matched against, or -1 for none: the
  // first warning whose high nibble is 2, else 4, else 3, else 1, else the
  // first warning.
  static int ChosenWarning(const StatusBuff& record);
  // Status number of the first matching StatusCodeTable row; 0 when none.
  uint16_t GetStatusNo(const StatusBuff& record) const;
  // First StatusInfoTable row with this format and status number, or -1.
  static int SearchStatusInfo(int32_t format, int32_t statusNumber);
  // Category row of a key; false (row left untouched) when no row has it.
  static bool SearchStatusCategory(int32_t key, StatusCategoryRow& row);
  // Adapts the row's buttons to the connection: on a remote or non-local
  // channel the job-control buttons give way to plain stopping. Rows with
  // the offline sub button are left alone: that one depends on the queue.
  static void AdjustButtons(StatusInfoRow& row, uint32_t channel, int32_t statusNumber,
                            bool remote, bool network);

  // Classifies a reply read on `channel` (reply may be null) or, when
  // statusNumber is non-zero, that status number. Decodes format 1 replies
  // (with ink-state and warning bits set in the record), reads the number
  // of format 2 replies, finds the table row and its category, and adjusts
  // the buttons. false when the reply does not decode or no row fits; `out`
  // is then unspecified and the caller keeps what it had.
  bool ClassifyStatus(uint32_t channel, const uint8_t* reply, int length, int32_t statusNumber,
                      bool remote, bool network, StatusClassResult& out) const;

  // --- The printer status object (statusobject_win.cpp, troubleinfo_win.cpp) --
  // Takes the model data file of the printer information record's printer
  // (empty: no trouble-shooting help), reads its model's INKCOLORNUM and
  // whether a handler for ".HTM" files is registered.
  void Initialize(const wchar_t* modelDataFile);
  void Release();
  const std::wstring& ModelDataFile() const { return m_modelDataFile; }
  bool HasHtmHandler() const { return m_bHtmHandler; }

  // The status object of a reply read on `channel` (reply may be null), or
  // of the caller's status number when that is not 0. `connectionFlags` is
  // the channel mode as the caller has it: bit 0x8000 marks a remote
  // connection. Classifies like ClassifyStatus, then takes the offline sub
  // button away when the printer's queue is empty and finds the
  // trouble-shooting help. Null when the reply does not decode or no row
  // fits.
  std::unique_ptr<CPrinterStatus> CreateStatusObject(uint32_t channel, const uint8_t* reply, int length, int32_t statusNumber,
                                     uint32_t connectionFlags, bool network) const;
  // The spooler marks the printer as working offline. False when it cannot
  // be opened or asked.
  static bool CheckPrinterOffline(const wchar_t* printerName);
  // Fills the trouble fields of `info` from its status row, the model data
  // file, the utility library and the resource library of the printer
  // information record.
  void SetTroubleDialogInfo(StatusClassInfo& info) const;

 private:
  int m_inkColorNum = kDefaultInkColorNum;
  std::wstring m_modelDataFile;
  bool m_bHtmHandler = false;
};
