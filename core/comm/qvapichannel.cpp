/*
 * Picks one channel from the binding's cached channel list by number and mode mask, opens it
 * through the binding, and closes the handle or hands it over. The list pointer is borrowed from
 * the CQvApiBase cache, which stays loaded while this object, being a CQvApi, holds its handle. A
 * selection must exist before OpenChannel. SelectChannel refuses while a channel is open, so the
 * channel must be closed or detached before choosing another.
 */
#include "core/comm/qvapichannel.h"

#include <cstring>

#include "core/status/statustables.h"
#include "foundation/diaglog.h"

CQvApiChannel::CQvApiChannel(int nameKind, const wchar_t* name, DWORD channel, WORD modeMask) {
  CTraceScope trace(L"CQvApiChannel::CQvApiChannel");
  // When the binding is disabled or the kind is neither port nor printer, the object keeps its
  // defaults. With m_bHasName false, every later list fetch or open then fails with -1.
  if (!IsEnabled() || (nameKind != qvapi::kNamePort && nameKind != qvapi::kNamePrinter)) return;
  m_nNameKind = nameKind;
  if (name != nullptr) {
    m_szName = name;
    m_bHasName = true;
    trace.Write(L"Name : %ls (kind %d)\n", name, nameKind);
  }
  // Channel 0 means no selection is made at construction.
  if (channel != 0) SelectChannel(channel, modeMask);
}

CQvApiChannel::~CQvApiChannel() {
  // Only handles above 0 are closed, so a handle given away by DetachChannel (now -1) is left to
  // its new owner.
  if (IsChannelOpen()) {
    CTraceScope trace(L"CQvApiChannel::~CQvApiChannel");
    trace.Write(L"Closing channel handle %d left open\n", m_nChannelHandle);
    CloseChannel();
  }
}

int CQvApiChannel::QvGetAvailableChannel() {
  CTraceScope trace(L"CQvApiChannel::QvGetAvailableChannel");
  // The state is cleared first so that a failed fetch leaves no stale list. A binding answer of 0
  // entries also ends here as -1.
  m_pChannelList = nullptr;
  m_nChannelCount = -1;
  if (!m_bHasName || m_pQvApiBase == nullptr) {
    trace.Write(L"Error : no name or no binding\n");
    return -1;
  }
  const BYTE* entries = nullptr;
  int count = m_pQvApiBase->QvGetAvailableChannel(m_nNameKind, m_szName.c_str(), &entries);
  if (count > 0 && entries != nullptr) {
    m_pChannelList = entries;
    m_nChannelCount = count;
  }
  return m_nChannelCount;
}

bool CQvApiChannel::GetChannelEntry(int index, qvapi::ChannelEntry& entry) const {
  CTraceScope trace(L"CQvApiChannel::GetChannelEntry");
  if (m_pChannelList == nullptr || index < 0 || index >= m_nChannelCount) return false;
  // Entries are 8 bytes and unaligned, so they are copied rather than read through a cast pointer.
  // For example, index 2 is copied from byte offset 16.
  memcpy(&entry, m_pChannelList + static_cast<size_t>(index) * sizeof(entry), sizeof(entry));
  return true;
}

int CQvApiChannel::SelectChannel(DWORD channel, WORD modeMask) {
  CTraceScope trace(L"CQvApiChannel::SelectChannel");
  if (IsChannelOpen()) {
    trace.Write(L"Error : channel handle %d is open\n", m_nChannelHandle);
    return -1;
  }
  // The list is fetched lazily, only when this object holds none yet.
  if (m_pChannelList == nullptr || m_nChannelCount <= 0) {
    if (QvGetAvailableChannel() <= 0) {
      m_bSelected = FALSE;
      trace.Write(L"Error : no channel list\n");
      return -1;
    }
  }
  DWORD selected = 0;
  WORD mode = 0;
  qvapi::ChannelEntry entry;
  // The walk ends when GetChannelEntry refuses an index equal to the count.
  for (int i = 0; GetChannelEntry(i, entry); ++i) {
    if (entry.number != channel) continue;
    // Only the first entry with the number counts, whatever follows it.
    if ((entry.mode & modeMask) == modeMask) {
      // Every mask bit must be set in the mode. For example, mode 0x0003 passes mask 0x0001, and
      // mask 0 passes any mode.
      selected = entry.number;
      mode = entry.mode;
    }
    break;
  }
  // A failed selection still overwrites the previous one, so the earlier channel is no longer
  // selected.
  m_dwSelectedChannel = selected;
  m_wSelectedMode = mode;
  // Asking for channel 0 therefore always succeeds: its selection is 0, which
  // the library is left to refuse when it is opened.
  m_bSelected = selected == channel ? TRUE : FALSE;
  trace.Write(L"0x%08X mask 0x%04X : %ls (mode 0x%04X)\n", static_cast<unsigned>(channel),
              static_cast<unsigned>(modeMask), m_bSelected ? L"selected" : L"not selected",
              static_cast<unsigned>(mode));
  return m_bSelected ? 1 : 0;
}

DWORD CQvApiChannel::EnumStatusChannel(int index) {
  CTraceScope trace(L"CQvApiChannel::EnumStatusChannel");
  constexpr int kRows = static_cast<int>(sizeof(StatusChannelTable) / sizeof(StatusChannelTable[0]));
  if (index < 0 || index >= kRows) return 0;
  return StatusChannelTable[index].channel;
}

DWORD CQvApiChannel::SelectStatusChannel() {
  CTraceScope trace(L"CQvApiChannel::SelectStatusChannel");
  // The loop ends at the table's end row, whose channel is 0. A result of 0, meaning not offered
  // or lacking the status bit, moves on to the next row.
  for (int index = 0;; ++index) {
    DWORD channel = EnumStatusChannel(index);
    if (channel == 0) {
      trace.Write(L"Error : no status channel selected\n");
      return 0;
    }
    int result = SelectChannel(channel, qvapi::kModeStatus);
    if (result == 1) return channel;
    if (result < 0) {  // no list, or a channel already open
      trace.Write(L"Error : SelectChannel %d\n", result);
      return 0;
    }
  }
}

int CQvApiChannel::OpenChannel() {
  CTraceScope trace(L"CQvApiChannel::OpenChannel");
  if (!m_bSelected) return 0;
  if (IsChannelOpen()) return m_nChannelHandle;
  // The result is stored even when it is a failure. A failed handle (-1 or 0) leaves IsChannelOpen
  // false, so a later call tries again.
  m_nChannelHandle = (m_bHasName && m_pQvApiBase != nullptr)
                         ? m_pQvApiBase->QvOpenChannel(m_nNameKind, m_szName.c_str(), m_dwSelectedChannel)
                         : -1;
  trace.Write(L"0x%08X : handle %d\n", static_cast<unsigned>(m_dwSelectedChannel), m_nChannelHandle);
  return m_nChannelHandle;
}

void CQvApiChannel::CloseChannel() {
  CTraceScope trace(L"CQvApiChannel::CloseChannel");
  if (IsChannelOpen()) QvCloseChannel(m_nChannelHandle);
  m_nChannelHandle = -1;
}

int CQvApiChannel::DetachChannel() {
  CTraceScope trace(L"CQvApiChannel::DetachChannel");
  // Ownership passes to the caller, and the destructor will no longer close this handle.
  int handle = IsChannelOpen() ? m_nChannelHandle : -1;
  m_nChannelHandle = -1;
  return handle;
}
