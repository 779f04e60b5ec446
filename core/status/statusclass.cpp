// Classification of a decoded reply: status number, table row, category and
// the buttons that fit the connection.
#include <cstring>

#include "core/status/statusinfo.h"

namespace {

// Maps a remaining value to an ink-state byte: 0 is an empty cartridge, the special values get
// their own states, and any percentage from 1 to 100 gives 0, so it adds no bits.
uint8_t InkStateOf(uint8_t remaining) {
  switch (remaining) {
    case 0: return kInkStateEmpty;
    case kInkRemainReplace: return kInkStateReplace;
    case kInkRemainNotAvailable: return kInkStateNotAvailable;
    case kInkRemainCheck: return kInkStateCheck;
    case kInkRemainNotGenuine: return kInkStateNotGenuine;
    default: return 0;
  }
}

// Caps the count at the array size (32), so a larger count byte never reads past the warnings.
size_t WarningsHeld(const StatusBuff& r) {
  return r.warningCount < kStatusWarnings ? r.warningCount : kStatusWarnings;
}

// A column holding kMatchAny fits every value.
bool Matches(int32_t column, int value) { return column == kMatchAny || column == value; }

}  // namespace

// Out-of-range counts are clamped, not refused: -3 becomes 0, and anything above kInkStateSlotsMax
// becomes kInkStateSlotsMax.
void CStatusInfo::SetInkColorNum(int count) {
  m_inkColorNum = count < 0 ? 0 : (count > kInkStateSlotsMax ? kInkStateSlotsMax : count);
}

uint64_t CStatusInfo::GetInkStateBits(const StatusBuff& r) const {
  // Only slots the reply filled count: an unfilled slot reads 0, which is
  // not an empty cartridge.
  size_t slots = static_cast<size_t>(m_inkColorNum);
  // The model's colour count is cut to the slots the reply filled: with 6 colours and an inkCount
  // of 4, only slots 0 to 3 set bits (bits 0 to 31).
  if (slots > r.inkCount) slots = r.inkCount;
  if (slots > kStatusInkSlots) slots = kStatusInkSlots;
  uint64_t bits = 0;
  for (size_t i = 0; i < slots; ++i)
    bits |= static_cast<uint64_t>(InkStateOf(r.inkRemaining[i])) << (8 * i);
  return bits;
}

// Each warning is checked against every table row, so several rows can set bits for one warning,
// and repeated warnings set the same bits again.
uint64_t CStatusInfo::GetWarningBits(const StatusBuff& r) {
  uint64_t bits = 0;
  for (size_t i = 0; i < WarningsHeld(r); ++i)
    for (const WarningBitRow& row : WarningBitTable)
      if (row.warning == r.warnings[i]) bits |= row.bit;
  return bits;
}

int CStatusInfo::ChosenWarning(const StatusBuff& r) {
  const size_t count = WarningsHeld(r);
  if (count == 0) return -1;
  // Priority by high nibble: for warnings {0x11, 0x42, 0x25}, 0x25 wins because nibble 2 is tried
  // first; for {0x55, 0x66}, no nibble matches and 0x55 comes back through the fallback.
  for (uint8_t nibble : {0x2, 0x4, 0x3, 0x1})
    for (size_t i = 0; i < count; ++i)
      if ((r.warnings[i] >> 4) == nibble) return r.warnings[i];
  return r.warnings[0];
}

uint16_t CStatusInfo::GetStatusNo(const StatusBuff& r) const {
  const int chosen = ChosenWarning(r);
  const uint64_t inkState = GetInkStateBits(r);
  // Rows are tried in table order and the first fit wins, so a row placed earlier takes priority
  // over later ones.
  for (const StatusCodeRow& row : StatusCodeTable) {
    if (!Matches(row.statusCode, r.statusCode)) continue;
    // kMatchNone in the error column fits only when the reply reported no error code.
    if (row.errorCode == kMatchNone ? r.errorCode != kStatusNone : !Matches(row.errorCode, r.errorCode))
      continue;
    // kMatchNone fits only when there is no warning, kMatchAny fits any chosen warning, and any
    // other value must equal the chosen one.
    if (row.warning == kMatchNone ? chosen >= 0 : (row.warning != kMatchAny && row.warning != chosen))
      continue;
    const uint64_t mask = row.inkStateMask & kInkStateMaskFilter;
    // A zero mask places no ink condition; otherwise at least one masked ink-state bit must be
    // set.
    if (mask != 0 && (mask & inkState) == 0) continue;
    return row.statusNumber;
  }
  return 0;
}

int CStatusInfo::SearchStatusInfo(int32_t format, int32_t statusNumber) {
  for (size_t i = 0; i < kStatusInfoRows; ++i)
    if (StatusInfoTable[i].format == format && StatusInfoTable[i].statusNumber == statusNumber)
      return static_cast<int>(i);
  return -1;
}

bool CStatusInfo::SearchStatusCategory(int32_t key, StatusCategoryRow& row) {
  for (const StatusCategoryRow& candidate : StatusCategoryTable) {
    if (candidate.key == key) {
      row = candidate;
      return true;
    }
  }
  return false;
}

void CStatusInfo::AdjustButtons(StatusInfoRow& row, uint32_t channel, int32_t statusNumber,
                                bool remote, bool network) {
  // The offline sub button is settled later, when the printer's queue is checked.
  if (row.subButton == kButtonOfflineCancel) return;
  const bool localChannel = channel == 0 || channel == kChannelLocalStatus;
  if (!remote && localChannel) return;
  if (row.mainButton == kButtonClose && row.subButton == kButtonNone) return;
  if (network) {
    // Commands reach the printer: keep the buttons whose command works over
    // the network, except ink cancel outside the statuses that need it.
    switch (row.mainButton) {
      case kButtonDischargePaper:
      case kButtonInkStopReset:
      case kButtonStopReset:
        row.mainButton = kButtonStop;
        break;
      case kButtonInkCancel:
        // Ink cancel stays only for status numbers 5, 61 and 63.
        if (statusNumber != 5 && statusNumber != 61 && statusNumber != 63) row.mainButton = kButtonStop;
        break;
      default:
        break;
    }
  } else {
    // Without a network, every main button becomes stop.
    row.mainButton = kButtonStop;
  }
  row.subButton = kButtonNone;
}

bool CStatusInfo::ClassifyStatus(uint32_t channel, const uint8_t* reply, int length,
                                 int32_t statusNumber, bool remote, bool network,
                                 StatusClassResult& out) const {
  // Zeroing first leaves the record all zero when no reply decodes, and the category all zero when
  // its key has no row.
  std::memset(&out, 0, sizeof(out));
  out.format = StatusReplyFormatOf(channel);
  int32_t number = kStatusNumberDefault;
  if (out.format == kReplyFormatStatus && reply != nullptr) {
    if (!ConvertStatusInfo(out.record, reply, length)) return false;
    number = GetStatusNo(out.record);
    out.record.warningBits = GetWarningBits(out.record);
    out.record.inkStateBits = GetInkStateBits(out.record);
    out.recordPresent = true;
  } else if (out.format == kReplyFormatTagged && reply != nullptr) {
    if (!ConvertTaggedStatus(reply, length, &number)) return false;
  }
  // A non-zero number from the caller overrides whatever the reply gave.
  if (statusNumber != 0) number = statusNumber;
  out.statusNumber = number;

  int index = SearchStatusInfo(out.format, number);
  // An unknown number falls back to the format's default row.
  if (index < 0) index = SearchStatusInfo(out.format, kStatusNumberDefault);
  if (index < 0) return false;
  out.rowIndex = index;
  out.row = StatusInfoTable[index];
  AdjustButtons(out.row, channel, number, remote, network);
  // The result is ignored: a missing category keeps the zeroed row.
  SearchStatusCategory(out.row.categoryKey, out.category);
  return true;
}
