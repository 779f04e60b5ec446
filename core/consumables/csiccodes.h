// Result codes of the genuine-cartridge check: the exports answer them, the
// check objects inside use some of them too (the meaning there is noted).
#pragma once

namespace csic {
constexpr int kOk = 0;
constexpr int kNoBinding = -1;           // driver access module not bound, another model, library unusable
constexpr int kNoPrinterName = -50;
constexpr int kNoSizeAddress = -51;      // inside the checks: the printer name is empty
constexpr int kPrinterNotFound = -52;
constexpr int kPortNotRead = -53;
constexpr int kNoModelId = -54;
constexpr int kNoLibraries = -55;
constexpr int kNoChannelObject = -59;
constexpr int kChannelFailed = -61;
constexpr int kBufferTooSmall = -62;     // inside the checks: the library is not usable
constexpr int kStatusUnreadable = -63;
constexpr int kNoCartridgeMarked = -64;
constexpr int kChipQueryFailed = -65;
constexpr int kChipDecodeFailed = -66;
constexpr int kLoopFailed = -99;         // a window exists but its loop failed
}  // namespace csic
