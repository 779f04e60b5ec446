// The status sounds of the status window: WAVE resources of the driver's
// sound library, named by the status's sound number. The library is named
// by "WAVRES" in the language section of the model data file (in the
// driver's install directory); an empty "WAVRES" means the resource
// library holds the sounds, and a driver without a model data file has no
// sounds at all.
//
//   std::unique_ptr<CStatusSound> sound = CStatusSound::Create(driver, model, printer, resources);
//   if (sound) sound->Play(16003);   // asynchronous; false when it did not start
//   ...
//   sound->Purge();                  // stops a sound still playing
//
// Window thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "foundation/scopedwin.h"

class CStatusSound {
 public:
  // Null when the driver has no model data file or its sound library
  // cannot be loaded.
  static std::unique_ptr<CStatusSound> Create(const std::wstring& driverName, const std::wstring& modelId,
                                              const std::wstring& printerName, HMODULE resources);
  ~CStatusSound();
  CStatusSound(const CStatusSound&) = delete;
  CStatusSound& operator=(const CStatusSound&) = delete;

  // Starts the sound resource of this number; true when it started.
  bool Play(int soundNumber);
  void Purge();
  bool Started() const { return m_started; }
  HMODULE Library() const { return m_library; }

 private:
  CStatusSound(CScopedModule own, HMODULE library) : m_own(std::move(own)), m_library(library) {}

  CScopedModule m_own;            // the sound library, when it is not the resource library
  HMODULE m_library = nullptr;
  bool m_started = false;
};

// The sound library a driver names for the user's language: its full path,
// "" for the resource library, nothing (false) when the driver has no
// model data file.
bool FindSoundLibrary(const std::wstring& driverName, const std::wstring& modelId,
                      const std::wstring& printerName, std::wstring& path);

// Stands in for PlaySoundW in the tests, which record what would play; the
// product never sets it.
namespace statussound_testing {
using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR sound, HMODULE module, DWORD flags);
// nullptr restores the system's own.
void SetPlaySound(PlaySoundFn fn);
}  // namespace statussound_testing
