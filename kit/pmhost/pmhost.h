// The simulated print-job host behind the kit's interface library and its RPC
// server. Its jobs come from the scenario file named by PMHOST_SCENARIO (a
// Windows path), re-read whenever the file changes; what the host is told
// (commands, delete reasons, cleared wait reasons) is kept in memory on top of
// the scenario and written to the log file named by PMHOST_LOG.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "pmscenario.h"

namespace pmhost {

struct ReadResult {
  bool ok = false;
  DWORD written = 0;   // bytes put into the caller's buffer
  DWORD reported = 0;  // size the host reports (the scenario may lie)
};

class CPMHost {
 public:
  // source names the caller in the log: the library's file name, or "rpc".
  explicit CPMHost(std::string source) : m_source(std::move(source)) {}

  // note is appended to the log line (the RPC server puts the transmitted
  // value there).
  ULONG Open(const std::wstring& printer, const std::wstring& port, DWORD level, DWORD* jobId);
  void Close(ULONG handle);
  BOOL Test(ULONG handle);
  DWORD GetCurrentJob(ULONG handle);
  BOOL TestJob(ULONG handle, DWORD job);
  BOOL SetJobInfo(ULONG handle, DWORD job, DWORD infoId, const void* value, const std::string& note = {});
  ReadResult GetJobInfo(ULONG handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                        const std::string& note = {});
  void StartProgress(ULONG handle, DWORD job);
  void EndProgress(ULONG handle, DWORD job);

  // One line to the log: source, a space, the text.
  void Log(const std::string& text);

 private:
  // What the host was told about one job, kept on top of the scenario. A
  // change of the scenario's own value starts over from it.
  struct JobState {
    uint32_t baseStatus = 0;
    std::optional<uint32_t> status;  // after pause / resume
    uint32_t baseWait = 0;
    uint32_t clearedWait = 0;
    bool deleted = false;
  };
  struct OpenHandle {
    std::wstring printer;
  };

  std::shared_ptr<const Scenario> Current();
  const Job* FindJob(const Scenario& s, DWORD hostJob);
  DWORD HostJobId(const std::string& section);
  bool IsLive(const Job& job);
  bool ServesPrinter(const Job& job, const std::wstring& printer) const;
  std::optional<int64_t> Fault(const Scenario& s, const char* op) const;
  JobState& State(const Job& job);
  uint32_t Status(const Job& job);
  uint32_t Wait(const Job& job);

  std::string m_source;
  std::recursive_mutex m_mu;
  // Scenario file as last read.
  std::wstring m_path;
  FILETIME m_time{};
  ULONGLONG m_size = ~0ull;
  std::shared_ptr<const Scenario> m_scenario = std::make_shared<Scenario>();
  std::map<std::string, DWORD> m_jobIds;  // section name -> host job handle
  std::map<std::string, JobState> m_states;
  std::map<ULONG, OpenHandle> m_handles;
  ULONG m_nextHandle = 1;
};

// UTF-16 <-> UTF-8 for log lines and scenario texts.
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);
std::string Hex(const void* data, size_t size);

}  // namespace pmhost
