// Helpers of the tray menu's driver-defined entries, shared by the agent
// and its tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Most separator positions a driver can give (one per entry).
inline constexpr size_t kMaxSeparators = 79;

// The driver's Separators list: comma-separated 1-based positions among the
// driver-defined entries. Parts that are not a decimal number are skipped;
// at most kMaxSeparators numbers, in the order given.
std::vector<int> ParseSeparators(const std::wstring& list);

// Draws the system's small shield icon (stock icon 77) at (x + 5, y + 5),
// width - 4 by height - 4. -1 when the shell offers no stock icons.
int Ve_SHGetStockSmallIconInfo(HDC dc, int x, int y, int width, int height);

// The text in upper case (the menu tests compare commands this way).
std::wstring UpperCase(std::wstring text);
