// The progress meter interface: what the print-job host's interface library
// exports (by ordinal), the job information it answers and the commands it
// takes. Shared by the engine and by the kit's stand-in host, so both sides
// agree on it. The RPC form of the same operations is pmrpc.idl.
#pragma once
#include <windows.h>

#include <cstdint>

namespace pm {

// Ordinals of the interface library. Loading and freeing the library stand
// in for VEMA_Load / VEMA_Free.
constexpr WORD kOrdOpen = 53;
constexpr WORD kOrdClose = 4;
constexpr WORD kOrdTest = 5;
constexpr WORD kOrdGetCurrentJob = 102;
constexpr WORD kOrdTestJob = 103;
constexpr WORD kOrdSetJobInfo = 200;
constexpr WORD kOrdGetJobInfo = 202;
constexpr WORD kOrdStartProgress = 300;
constexpr WORD kOrdEndProgress = 301;

// Job information IDs and the size of their values in bytes.
constexpr DWORD kInfoWinJobId = 3;        // 4
constexpr DWORD kInfoHostInfo = 4;        // 34: length, name type, 32-byte name table
constexpr DWORD kInfoPaperCodes = 21;     // 6: three 16-bit codes
constexpr DWORD kInfoDocument = 23;       // up to 130: UTF-16 text
constexpr DWORD kInfoPaperSource = 24;    // texts up to 130 bytes
constexpr DWORD kInfoMediaType = 25;
constexpr DWORD kInfoPaperSize = 26;
constexpr DWORD VEM_JOBINFO_JOBSTATUS = 101;  // 4
constexpr DWORD VEM_JOBINFO_SHEETS = 102;     // 8: done, total
constexpr DWORD VEM_JOBINFO_PROGRESS = 103;   // 8: done, total pages
constexpr DWORD kInfoRemainingTime = 104;     // 4: seconds
constexpr DWORD VEM_JOBINFO_COMMAND = 201;    // 4, set only
constexpr DWORD VEM_JOBINFO_DELREASON = 202;  // 4, set only
constexpr DWORD kInfoWaitFlags = 203;         // 4; setting it clears those reasons

constexpr DWORD kHostInfoSize = 34;
constexpr DWORD kTextInfoSize = 130;

// Values of VEM_JOBINFO_COMMAND.
constexpr DWORD VEM_COMMAND_PAUSE = 1;
constexpr DWORD VEM_COMMAND_RESUME = 2;
constexpr DWORD VEM_COMMAND_DELETE = 3;

// Bits of VEM_JOBINFO_JOBSTATUS.
constexpr DWORD kStatusNoPause = 0x8;  // the job cannot be paused or resumed
constexpr DWORD kStatusPaused = 0x10;

// Wait reasons (bits of kInfoWaitFlags).
constexpr DWORD kWaitCartridgeCheck = 0x1;   // handled by the status window
constexpr DWORD kWaitNew = 0x80000000;       // marks new reasons; acknowledged at once

// Levels passed to VEMA_Open: 1 for the default library, 2 for the one the
// driver names.
constexpr DWORD kLevelDefault = 1;
constexpr DWORD kLevelDriver = 2;

// Interface library used when the driver names none.
inline constexpr wchar_t kDefaultLibrary[] = L"veipgi10.dll";

// Over RPC a job information value travels with a size fixed by its ID
// (VEMA_SetJobInfo passes only a pointer); IDs without a fixed size, and calls
// without a buffer, send this text in its place.
inline constexpr char kRpcDummyData[] = "VEMA_DUMMY_DATA";
constexpr DWORD kRpcDummySize = 15;
// Transmitted size for an info ID: 8, 4, or 0 for "send the dummy text".
constexpr DWORD RpcValueSize(DWORD infoId) {
  if (infoId == VEM_JOBINFO_PROGRESS) return 8;
  if (infoId == kInfoRemainingTime || (infoId >= 200 && infoId <= 203)) return 4;
  return 0;
}
// Largest job information value carried over RPC in either direction.
constexpr DWORD kRpcMaxValue = 4096;

}  // namespace pm

// Exports of the interface library (all WINAPI).
extern "C" {
typedef HANDLE(WINAPI* PFN_VEMA_Open)(const wchar_t* printerName, const wchar_t* portName, DWORD level,
                                      DWORD* jobId);
typedef void(WINAPI* PFN_VEMA_Close)(HANDLE handle);
typedef BOOL(WINAPI* PFN_VEMA_Test)(HANDLE handle);
typedef DWORD(WINAPI* PFN_VEMA_GetCurrentJob)(HANDLE handle);
typedef BOOL(WINAPI* PFN_VEMA_TestJob)(HANDLE handle, DWORD job);
// The value's size follows from the info ID (4 bytes for every settable one).
typedef BOOL(WINAPI* PFN_VEMA_SetJobInfo)(HANDLE handle, DWORD job, DWORD infoId, const void* value);
typedef BOOL(WINAPI* PFN_VEMA_GetJobInfo)(HANDLE handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                                          DWORD* sizeOut);
typedef void(WINAPI* PFN_VEMA_StartProgress)(HANDLE handle, DWORD job);
typedef void(WINAPI* PFN_VEMA_EndProgress)(HANDLE handle, DWORD job);
}
