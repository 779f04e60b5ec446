/*
 * Finds and plays the driver's status sounds. FindSoundLibrary turns the model data file's
 * language section into a library path. Create loads that library, or borrows the resource
 * library, and Play starts one of its resources asynchronously. m_started records whether a sound
 * was started, so Purge (also run by the destructor) stops playback only when there is something
 * to stop. Every system call goes through CallPlaySound so that tests can replace PlaySoundW.
 */
#include "core/statuswindow/statussound.h"

#include <mmsystem.h>

#include <atomic>
#include <utility>

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "foundation/safeload.h"

namespace {

// Atomic, so CallPlaySound always reads a whole pointer that the tests stored.
std::atomic<statussound_testing::PlaySoundFn> g_playSound{nullptr};

BOOL CallPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
  statussound_testing::PlaySoundFn fn = g_playSound.load();
  return fn != nullptr ? fn(sound, module, flags) : PlaySoundW(sound, module, flags);
}

}  // namespace

namespace statussound_testing {
void SetPlaySound(PlaySoundFn fn) { g_playSound.store(fn); }
}  // namespace statussound_testing

bool FindSoundLibrary(const std::wstring& driverName, const std::wstring& modelId,
                      const std::wstring& printerName, std::wstring& path) {
  path.clear();
  const std::wstring profile = GetModelDataFile(driverName, modelId, printerName);
  if (profile.empty()) return false;
  const std::vector<CLanguageEntry> languages = ReadLanguageEntries(profile);
  const int chosen = ChooseLanguageEntry(languages, GetUserDefaultLangID());
  // When no language entry matches, the result is true with an empty path, which means the
  // resource library.
  if (chosen < 0) return true;
  const std::wstring name = ReadIniText(profile, languages[chosen].section.c_str(), L"WAVRES");
  if (name.empty()) return true;
  const std::wstring dir = GetInstallDirectory(driverName, printerName);
  if (dir.empty()) return false;
  path = dir + name;
  // When FitsFixedText rejects the path, the result is false, and Create then returns null.
  return FitsFixedText(path);
}

std::unique_ptr<CStatusSound> CStatusSound::Create(const std::wstring& driverName, const std::wstring& modelId,
                                                   const std::wstring& printerName, HMODULE resources) {
  CTraceScope trace(L"CStatusSound::Create");
  std::wstring path;
  if (!FindSoundLibrary(driverName, modelId, printerName, path)) {
    trace.Write(L"no sound library\n");
    return nullptr;
  }
  if (path.empty()) {
    if (resources == nullptr) return nullptr;
    // An empty path borrows the resource library, and the empty CScopedModule owns nothing.
    return std::unique_ptr<CStatusSound>(new CStatusSound(CScopedModule(), resources));
  }
  CScopedModule library(LoadModuleSafely(path));
  if (!library) return nullptr;
  // Read before the call because argument evaluation order is unspecified, so the library could
  // otherwise be read after it was moved from.
  const HMODULE module = library.Get();
  trace.Write(L"WAVRES : %ls\n", path.c_str());
  return std::unique_ptr<CStatusSound>(new CStatusSound(std::move(library), module));
}

CStatusSound::~CStatusSound() { Purge(); }

bool CStatusSound::Play(int soundNumber) {
  // MAKEINTRESOURCEW carries only 16 bits, so numbers outside 1..0xFFFF play nothing and clear
  // m_started.
  if (soundNumber <= 0 || soundNumber > 0xFFFF) {
    m_started = false;
    return false;
  }
  m_started = CallPlaySound(MAKEINTRESOURCEW(soundNumber), m_library,
                            SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC) != FALSE;
  return m_started;
}

void CStatusSound::Purge() {
  if (!m_started) return;
  // Stops what this process plays; the module must stay loaded until then.
  CallPlaySound(nullptr, nullptr, 0);
  m_started = false;
}
