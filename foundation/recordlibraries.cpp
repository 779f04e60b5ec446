// The record's libraries for one call (recordlibraries.h).
#include "recordlibraries.h"

#include "baseinfo.h"
#include "safeload.h"

// Saves the record's current instances so the destructor restores them, whatever loads or
// UseResources calls came in between.
CRecordLibraries::CRecordLibraries()
    : m_previousResources(BaseInfo().m_hResourceInstance), m_previousBitmaps(BaseInfo().m_hBitmapInstance) {}

// Runs before the member holders are destroyed, so the record names the earlier modules again by
// the time the loaded libraries go.
CRecordLibraries::~CRecordLibraries() {
  BaseInfo().m_hResourceInstance = m_previousResources;
  BaseInfo().m_hBitmapInstance = m_previousBitmaps;
}

namespace {

// Loads the library into `holder` and makes it the record's `slot`.
bool LoadInto(const std::wstring& path, CScopedModule& holder, HINSTANCE& slot) {
  // The held module is replaced only after the new one has loaded. A failed load or an empty path
  // therefore leaves both the holder and the record's slot unchanged.
  CScopedModule module(path.empty() ? nullptr : LoadModuleSafely(path));
  if (!module) return false;
  holder = std::move(module);
  slot = holder.Get();
  return true;
}

}  // namespace

bool CRecordLibraries::LoadResources(const std::wstring& path) {
  return LoadInto(path, m_resources, BaseInfo().m_hResourceInstance);
}

void CRecordLibraries::UseResources(HINSTANCE resources) {
  if (resources != nullptr) BaseInfo().m_hResourceInstance = resources;
}

bool CRecordLibraries::LoadBitmaps(const std::wstring& path) {
  return LoadInto(path, m_bitmaps, BaseInfo().m_hBitmapInstance);
}

HINSTANCE CRecordLibraries::Resources() const { return BaseInfo().m_hResourceInstance; }
