// Lines of the logs tests read (the virtual printer's call log and journal,
// the job host's log, the trace log): picking the lines that contain given
// parts, and waiting until enough of them have been written.
//
//   ASSERT_EQ(1u, stmtest::WaitForLineCount(calls, {"QvOpenChannel", "=> hang"}, 1));
//   EXPECT_EQ(2u, stmtest::CountLines(calls.Lines(), {"QvSend"}));
#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/message_window.h"
#include "tests/support/vprinter_fixture.h"

namespace stmtest {

using LineParts = std::initializer_list<std::string_view>;

// The lines that contain every part.
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, LineParts parts);
size_t CountLines(const std::vector<std::string>& lines, LineParts parts);
bool AnyLineContains(const std::vector<std::string>& lines, std::string_view text);

// Reads the lines again every few milliseconds until `count` of them contain
// every part, or the limit passes; returns how many do.
size_t WaitForLineCount(const std::function<std::vector<std::string>()>& read, LineParts parts, size_t count,
                        DWORD limitMs = kEventLimitMs);
size_t WaitForLineCount(const ScopedEnvFile& file, LineParts parts, size_t count, DWORD limitMs = kEventLimitMs);
// Until the file has at least `count` lines; returns them.
std::vector<std::string> WaitForLines(const ScopedEnvFile& file, size_t count, DWORD limitMs = kEventLimitMs);

// The lines of a text (a trace log's Text()).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace stmtest
