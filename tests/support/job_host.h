// The kit's print-job host (kit/pmhost) pointed at a test's own scenario and
// log through the process environment (PMHOST_SCENARIO, PMHOST_LOG); child
// processes started afterwards inherit them.
//
//   stmtest::CJobHostFiles host("[Job1]\nWinJobId = 7\nPages = 1, 6\n");
//   ... the monitor follows job 7 ...
//   host.Update("[Job1]\nWinJobId = 7\nPages = 6, 6\nDone = 1\n");
//   EXPECT_EQ(1u, host.Find({"VEMA_Open", "job=7"}).size());
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vprinter_fixture.h"

namespace stmtest {

class CJobHostFiles {
 public:
  explicit CJobHostFiles(std::string_view ini = std::string_view());
  // Replaces the scenario; the host sees it on its next call.
  void Update(std::string_view ini) { m_scenario.Replace(ini); }
  std::vector<std::string> Log() const { return m_log.Lines(); }
  // Log lines that contain every one of the parts.
  std::vector<std::string> Find(std::initializer_list<std::string_view> parts) const;
  const ScopedEnvFile& LogFile() const { return m_log; }

 private:
  ScopedEnvFile m_scenario{L"PMHOST_SCENARIO", L"pms"};
  ScopedEnvFile m_log{L"PMHOST_LOG", L"pml"};
};

}  // namespace stmtest
