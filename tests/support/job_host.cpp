/*
 * Points the job host at a test's scenario and log files and searches that log's lines.
 */
#include "tests/support/job_host.h"

#include "tests/support/log_lines.h"

namespace stmtest {

CJobHostFiles::CJobHostFiles(std::string_view ini) { Update(ini); }

std::vector<std::string> CJobHostFiles::Find(std::initializer_list<std::string_view> parts) const {
  return LinesWith(Log(), parts);
}

}  // namespace stmtest
