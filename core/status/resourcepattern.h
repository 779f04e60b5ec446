// Texts with placeholders that come from a driver's resource library or
// settings (message templates, address patterns). Platform-neutral: the
// pattern is outside input, so it builds into a fuzz target too.
#pragma once
#include <cstddef>
#include <string>

// Fills a pattern that comes from a driver's resource library. Each printf
// conversion (%d, %s, %ls, %u, ... with any flags and width) takes the next
// argument as text, "%%" gives "%", and a conversion with no argument left
// gives nothing: the driver's text decides where values go, never how many
// are read. At most maxChars characters come out.
std::wstring FillResourcePattern(const std::wstring& pattern, const std::wstring* args, size_t argCount,
                                 size_t maxChars = 4096);
