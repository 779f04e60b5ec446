// The bidirectional library's calling contract: entry points, their
// signatures and the channel entry layout. Shared by every caller in the
// monitor and by the kit's virtual printer, so both sides agree on it.
#pragma once
#include <windows.h>
#include <cstdint>

namespace qvapi {

// Name kinds passed with a printer or port name.
constexpr int kNamePort = 0;
constexpr int kNamePrinter = 1;

// Results the callers tell apart.
constexpr int kNeedBuffer = -4;     // size-then-fill: no buffer given, size written
constexpr int kNothingArrived = -10; // QvReceive time-out
constexpr int kHardFailure = -17;   // QvGetStatus: the channel is gone
constexpr int kException = -99;     // a structured exception inside the library

// Channel mode bits.
constexpr uint16_t kModeStatus = 0x0004;
constexpr uint16_t kModeRemote = 0x8000;

#pragma pack(push, 1)
struct ChannelEntry {
  uint32_t number;
  uint16_t mode;
  uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ChannelEntry) == 8, "channel entries are 8 bytes");

}  // namespace qvapi

extern "C" {
typedef int(WINAPI* PFN_QvInitialize)(void);
typedef int(WINAPI* PFN_QvRelease)(void);
typedef int(WINAPI* PFN_QvGetDeviceID)(int nameKind, const char* name, char* buffer, int* size);
typedef int(WINAPI* PFN_QvGetAvailableChannel)(int nameKind, const char* name, void* buffer, int* size);
typedef int(WINAPI* PFN_QvOpenChannel)(int nameKind, const char* name, DWORD channel);
typedef int(WINAPI* PFN_QvCloseChannel)(int handle);
typedef int(WINAPI* PFN_QvGetStatus)(int handle, BYTE* buffer, int* size);
typedef int(WINAPI* PFN_QvSend)(int handle, const BYTE* data, int length);
typedef int(WINAPI* PFN_QvReceive)(int handle, BYTE* buffer, int* size, int timeoutMs);
typedef int(WINAPI* PFN_QvReceiveCancel)(int handle);
// Bound but never called by the monitor; the shape is the library's choice.
typedef int(WINAPI* PFN_QvSetOption)(int handle, int option, void* data, int* size);
typedef int(WINAPI* PFN_QvGetOption)(int handle, int option, void* data, int* size);
typedef int(WINAPI* PFN_QvGetEnvInfo)(void* data, int* size);
}
