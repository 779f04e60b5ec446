// Where the virtual printer's scenario and logs live: the scenario file
// (re-read when it changes), the send journal and the call log.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "scenario.h"

namespace vprinter {

// File name of this library ("QVAPI2.DLL"), for the call log.
const char* DllName();

// Value of an environment variable of this process; empty when unset.
std::wstring EnvVar(const wchar_t* name);

class ScenarioStore {
 public:
  // The current scenario. Costs one attribute query per call; the file is
  // read and parsed again only when its path, size or write time changed.
  std::shared_ptr<const Scenario> Get();

 private:
  std::wstring ScenarioPath() const;

  std::mutex m_mu;
  std::wstring m_path;
  bool m_loaded = false;
  bool m_exists = false;
  FILETIME m_time{};
  uint64_t m_size = 0;
  std::shared_ptr<const Scenario> m_current = std::make_shared<Scenario>();
};

// One line to the call log named by VPRINTER_CALLS (nothing when unset);
// the DLL name and a space are put in front, a newline after.
void CallLog(std::string_view line);

// One QvSend to the journal named by VPRINTER_JOURNAL: "%X HEX\n".
void Journal(uint32_t channel, const uint8_t* data, size_t length);

}  // namespace vprinter
