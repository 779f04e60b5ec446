// stmctl log on trace logs that monicore really wrote on this machine while
// it queried the virtual printer.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/log_lines.h"
#include "tests/support/log_switch.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using nlohmann::json;
using stmtest::RunStmctl;
using stmtest::RunStmctlWithExitCode;

// Status code 0 with error 4 (status number 6), one ink at 80 %.
const char kReplyHex[] = "40424443205354320d0a0c000101000201040f0403010050";
const wchar_t kPrinter[] = L"Sample Inkjet Local";

std::string Scenario(const std::string& extra = "") {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0007\nStatus=" +
         std::string(kReplyHex) + "\n" + extra;
}

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

std::vector<json> EventsOf(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> found;
  for (const json& e : lines)
    if (e.is_object() && e["event"] == kind) found.push_back(e);
  return found;
}

std::string Utf8(const std::wstring& text) {
  std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                          nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

std::string ProcessField(DWORD processId) {
  char text[16];
  snprintf(text, sizeof(text), "%04lX", static_cast<unsigned long>(processId));
  return text;
}

// Queries with the trace log of this machine switched on, read back through
// stmctl. Every process that loads monicore while the switch is on writes to
// that log, and monicore reads the switch at its first trace line: a program
// an earlier suite left running may add lines at any moment. So the tests
// read back the lines of their own queries' processes, copied to a file.
// A query then runs the cartridge check (its own status read on threads of
// its own): the copy ends where that begins, so the tests read the status
// query alone.
class StmctlLog : public ::testing::Test {
 protected:
  // The log drops a line that meets another writer (any process with the
  // switch on may write at that moment): a query whose printer line did not
  // arrive tells the reader nothing to test, so it is made once more.
  void Query(LONG expected) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const stmtest::StmctlRun run = RunStmctlWithExitCode(L"query \"Sample Inkjet Local\"");
      json out = json::parse(run.out, nullptr, false);
      ASSERT_TRUE(out.is_object());
      ASSERT_EQ(expected, out["result"]);
      if (WrotePrinterLine(ProcessField(run.processId))) {
        m_queries.insert(ProcessField(run.processId));
        return;
      }
    }
    FAIL() << "three queries lost their printer line";
  }
  bool WrotePrinterLine(const std::string& process) const {
    for (const std::string& line : stmtest::SplitLines(Utf8(log.Text())))
      if (line.rfind(process + ";", 0) == 0 && line.find("Printer : Sample Inkjet Local") != std::string::npos)
        return true;
    return false;
  }
  bool OwnProcess(const json& event) const {
    return event.is_object() && event["process"].is_string() && m_queries.count(event["process"].get<std::string>()) > 0;
  }
  // Whether an event of this machine's log belongs to a status query of
  // the test (not to the cartridge check after it).
  bool OwnQueryEvent(const json& event) const {
    return OwnProcess(event) && event["scope"].is_string() &&
           event["scope"].get<std::string>().rfind("CGetPrinterStatus::", 0) == 0;
  }
  // The lines the queries wrote up to their cartridge checks, in UTF-8 with
  // `lineEnd` after each, in a file of the test.
  std::wstring OwnLog(const std::string& lineEnd = "\n") {
    std::string text;
    std::set<std::string> checking;  // processes whose cartridge check began
    bool keep = false;
    for (const std::string& line : stmtest::SplitLines(Utf8(log.Text()))) {
      const size_t field = line.find(';');
      // A line without the prefix continues the message of the line before.
      if (field != std::string::npos && field >= 4 && field <= 8 &&
          line.find_first_not_of("0123456789ABCDEF") == field) {
        const std::string process = line.substr(0, field);
        if (line.find("CCheckGenuineCartridge::CheckForStatusQuery") != std::string::npos) checking.insert(process);
        keep = m_queries.count(process) > 0 && checking.count(process) == 0;
      }
      if (keep) text += line + lineEnd;
    }
    return m_dir.Write(L"own" + std::to_wstring(m_logs++) + L".log", text);
  }
  stmtest::ScopedMachineTraceLog log;

 private:
  stmtest::ScratchDir m_dir{L"slg"};
  std::set<std::string> m_queries;
  int m_logs = 0;
};

TEST_F(StmctlLog, AQueryDecodesBackToTheReplyThePrinterSent) {
  stmtest::ScopedScenario scenario(Scenario());
  Query(24);
  Query(24);

  stmtest::StmctlRun run = RunStmctlWithExitCode(L"log");  // this machine's log
  ASSERT_EQ(0u, run.exitCode) << run.err;
  std::vector<json> machine = JsonLines(run.out);
  machine.erase(std::remove_if(machine.begin(), machine.end(), [&](const json& e) { return !OwnQueryEvent(e); }),
                machine.end());
  const std::wstring own = L"\"" + OwnLog() + L"\"";
  std::vector<json> lines = JsonLines(RunStmctl(L"log " + own));
  EXPECT_EQ(machine.size(), lines.size()) << "the copy holds what the queries wrote to this machine's log";
  std::vector<json> replies = EventsOf(lines, "status");
  ASSERT_EQ(2u, replies.size()) << run.out;
  const json& r = replies[0];
  EXPECT_EQ(kReplyHex, r["reply_hex"]);
  EXPECT_EQ(true, r["complete"]);
  EXPECT_EQ("Sample Inkjet Local", r["printer"]);
  EXPECT_EQ("CGetPrinterStatus::ProcMain", r["scope"]);
  EXPECT_TRUE(r["time"].is_string() && r["process"].is_string() && r["thread"].is_string() && r["depth"].is_number());
  EXPECT_EQ(true, r["decoded"]);
  EXPECT_EQ(6, r["status_number"]);
  EXPECT_EQ(0, r["status_code"]);
  EXPECT_EQ(4, r["error_code"]);
  ASSERT_EQ(1u, r["inks"].size());
  EXPECT_EQ(80, r["inks"][0]["remaining"]);
  EXPECT_EQ("Black", r["inks"][0]["name"]) << "the cartridge names of the installed printer's driver";
  EXPECT_TRUE(EventsOf(lines, "exception").empty());
  EXPECT_TRUE(EventsOf(lines, "error").empty()) << run.out;

  // Filters: printer names compare without case, threads by number.
  EXPECT_EQ(lines.size(), JsonLines(RunStmctl(L"log " + own + L" --printer \"sample inkjet LOCAL\"")).size());
  EXPECT_EQ("", RunStmctl(L"log " + own + L" --printer \"Sample Inkjet Network\""));
  EXPECT_EQ("", RunStmctl(L"log " + own + L" --since 99999:00.000"));
  std::string thread = r["thread"];
  std::vector<json> ofThread =
      JsonLines(RunStmctl(L"log " + own + L" --thread 0" + std::wstring(thread.begin(), thread.end())));
  ASSERT_EQ(1u, ofThread.size());
  EXPECT_EQ(r["line"], ofThread[0]["line"]);
  stmtest::StmctlRun badSince = RunStmctlWithExitCode(L"log --since 5");
  EXPECT_EQ(1u, badSince.exitCode);
  EXPECT_NE(std::string::npos, badSince.err.find("--since")) << badSince.err;

  std::vector<json> summary = JsonLines(RunStmctl(L"log " + own + L" --summary"));
  ASSERT_EQ(1u, summary.size());
  const json& s = summary[0];
  EXPECT_EQ("Sample Inkjet Local", s["printer"]);
  EXPECT_EQ(2, s["replies"]);
  ASSERT_EQ(1u, s["statuses"].size());
  EXPECT_EQ(6, s["statuses"][0]["status_number"]);
  EXPECT_EQ(r["time"], s["statuses"][0]["first"]);
  EXPECT_EQ(replies[1]["time"], s["statuses"][0]["last"]);
  EXPECT_EQ(0, s["exceptions"]);
  EXPECT_EQ(0, s["errors"]);
  EXPECT_TRUE(s["longest_gap_ms"].is_number());
}

TEST_F(StmctlLog, ReadsTheLogAfterAnEditorConvertedIt) {
  stmtest::ScopedScenario scenario(Scenario());
  Query(24);
  // UTF-8 with CR LF line ends, as an editor or a mail program saves it.
  std::vector<json> replies = EventsOf(JsonLines(RunStmctl(L"log \"" + OwnLog("\r\n") + L"\"")), "status");
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(kReplyHex, replies[0]["reply_hex"]);
  EXPECT_EQ(6, replies[0]["status_number"]);
}

TEST_F(StmctlLog, InjectedFaultsShowAsAnExceptionAndAnError) {
  stmtest::ScopedScenario scenario(Scenario("Fault.QvGetStatus.2nd=raise\n"));
  Query(-99);
  scenario.Update(Scenario("Fault.QvGetStatus.1st=-17\n"));
  Query(-17);

  const std::wstring own = L"\"" + OwnLog() + L"\"";
  std::vector<json> lines = JsonLines(RunStmctl(L"log " + own));
  EXPECT_TRUE(EventsOf(lines, "status").empty());
  std::vector<json> raised = EventsOf(lines, "exception");
  ASSERT_EQ(1u, raised.size());
  EXPECT_EQ("QvGetStatus(2nd)", raised[0]["entry_point"]);
  EXPECT_EQ("CGetPrinterStatus::GetPrnStatus", raised[0]["scope"]);
  EXPECT_EQ("Sample Inkjet Local", raised[0]["printer"]);
  std::vector<json> failed = EventsOf(lines, "error");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ("QvGetStatus(1st)", failed[0]["entry_point"]);
  EXPECT_EQ(-17, failed[0]["result"]);

  std::vector<json> summary = JsonLines(RunStmctl(L"log " + own + L" --summary"));
  ASSERT_EQ(1u, summary.size());
  EXPECT_EQ(0, summary[0]["replies"]);
  EXPECT_EQ(1, summary[0]["exceptions"]);
  EXPECT_EQ(1, summary[0]["errors"]);
}

TEST(StmctlLogFile, WhatIsNoLogIsAClearError) {
  stmtest::ScratchDir dir(L"slg");
  const std::wstring notALog = dir.Write(L"printer.ini", "[Sample Inkjet Local]\r\nStatus=40 42\r\n");
  stmtest::StmctlRun run = RunStmctlWithExitCode(L"log \"" + notALog + L"\"");
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_EQ("", run.out);
  EXPECT_NE(std::string::npos, run.err.find("is not a trace log")) << run.err;

  run = RunStmctlWithExitCode(L"log \"" + dir.File(L"missing.log") + L"\"");
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("cannot open")) << run.err;
}

}  // namespace
