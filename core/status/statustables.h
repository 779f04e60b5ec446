// Constant tables that turn a decoded reply into a status number and the
// status number into what the monitor shows (message, notification class,
// sound, buttons, category). Platform-neutral.
#pragma once
#include <cstddef>
#include <cstdint>

// Reply formats of the status channels.
constexpr int32_t kReplyFormatNone = 0;    // no reply format: status number chosen by the caller
constexpr int32_t kReplyFormatStatus = 1;  // "@BDC ST" / "@BDC ST2" replies
constexpr int32_t kReplyFormatTagged = 2;  // "hbm" tagged replies

// Channel numbers the monitor knows by name.
constexpr uint32_t kChannelLocalStatus = 0x10000005;  // the local status channel

// Status channels in order of preference, with the reply format of each.
// The row with channel 0 ends the table.
struct StatusChannelRow {
  int32_t format;
  uint32_t channel;
};
inline constexpr StatusChannelRow StatusChannelTable[6] = {
    {1, 0x00000004}, {1, 0x10000005}, {1, 0x10010003},
    {1, 0x10000003}, {2, 0x02000001}, {0, 0},
};
// Reply format of a channel number; 0 for a channel not in the table.
int32_t StatusReplyFormatOf(uint32_t channel);

// StatusCodeTable: first matching row gives the status number.
constexpr int32_t kMatchAny = -1;   // column matches every value
constexpr int32_t kMatchNone = -2;  // error: no error field (0xFF); warning: no warnings
struct StatusCodeRow {
  int32_t statusCode;
  int32_t errorCode;
  int32_t warning;
  uint64_t inkStateMask;
  uint16_t statusNumber;
};
extern const StatusCodeRow StatusCodeTable[25];
// Ink-state masks are compared after this filter, so a mask outside it
// (0x08 per slot: cartridge to check) never narrows its row.
constexpr uint64_t kInkStateMaskFilter = 0x1717171717171717ull;

// Ink-state bits per slot byte (slot 0 in the lowest byte).
constexpr uint8_t kInkStateEmpty = 0x01;        // remaining 0
constexpr uint8_t kInkStateReplace = 0x02;      // 0xFE
constexpr uint8_t kInkStateNotAvailable = 0x04; // 0xFF
constexpr uint8_t kInkStateCheck = 0x08;        // 0xFD
constexpr uint8_t kInkStateNotGenuine = 0x10;   // 0xFB
constexpr int kInkStateSlotsMax = 8;            // a 64-bit word holds 8 slots
constexpr int kDefaultInkColorNum = 4;

// WarningBitTable: warning code to a bit of the second ink condition word.
struct WarningBitRow {
  uint8_t warning;
  uint64_t bit;
};
extern const WarningBitRow WarningBitTable[16];

// StatusInfoTable: 13 signed 32-bit columns per row. A row with status
// number -1 is the default row of its format; the last row ends the table.
struct StatusInfoRow {
  int32_t format;
  int32_t statusNumber;
  int32_t displayClass;
  int32_t notifyClass;        // Notify item; 999 = never notified
  int32_t messageId;          // string of the driver's resource library
  int32_t shortMessageId;     // string of the driver's resource library
  int32_t categoryKey;        // key into StatusCategoryTable
  int32_t troubleParam;       // -1 = none
  int32_t troubleShootingNo;  // RCDATA 11010 + n, "TSS%03d"
  int32_t reserved;
  int32_t soundNo;
  int32_t mainButton;
  int32_t subButton;
};
constexpr size_t kStatusInfoRows = 30;
extern const StatusInfoRow StatusInfoTable[kStatusInfoRows];

constexpr int32_t kStatusNumberDefault = -1;
constexpr int32_t kNeverNotified = 999;

// Button types that the classification adjusts (the status window acts on them).
constexpr int32_t kButtonNone = 0;
constexpr int32_t kButtonClose = 1600;
constexpr int32_t kButtonStop = 1601;
constexpr int32_t kButtonDischargePaper = 1605;
constexpr int32_t kButtonInkCancel = 1606;
constexpr int32_t kButtonInkReturn = 1608;
constexpr int32_t kButtonInkStopReset = 1612;
constexpr int32_t kButtonStopReset = 1622;
constexpr int32_t kButtonOfflineCancel = 1614;

// StatusCategoryTable: key, then five display values of the status window.
struct StatusCategoryRow {
  int32_t key;
  int32_t values[5];
};
constexpr size_t kStatusCategoryRows = 13;
extern const StatusCategoryRow StatusCategoryTable[kStatusCategoryRows];
