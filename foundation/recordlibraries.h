// The driver's resource and bitmap libraries of the printer information
// record for the length of one call: loaded (or borrowed from the caller)
// and made the record's instances, and the record's previous instances put
// back when the object goes.
//
//   CRecordLibraries libraries;
//   if (!libraries.LoadResources(BaseInfo().m_szResourceDll)) return 1;
//   libraries.LoadBitmaps(BaseInfo().m_szBitmapDll);   // optional
//   ... everything below reads BaseInfo().m_hResourceInstance ...
//
// Caller's thread; the record is process-wide, so one call at a time.
#pragma once
#include <windows.h>

#include <string>

#include "scopedwin.h"

class CRecordLibraries {
 public:
  CRecordLibraries();
  ~CRecordLibraries();
  CRecordLibraries(const CRecordLibraries&) = delete;
  CRecordLibraries& operator=(const CRecordLibraries&) = delete;

  // Loads the resource library (full path) and makes it the record's. False
  // when it does not load; the record is unchanged then.
  bool LoadResources(const std::wstring& path);
  // Makes a module the caller holds the record's resource library.
  void UseResources(HINSTANCE resources);
  // A bitmap library that does not load (or an empty path) leaves the
  // record's bitmap instance as it was.
  bool LoadBitmaps(const std::wstring& path);
  HINSTANCE Resources() const;

 private:
  HINSTANCE m_previousResources;
  HINSTANCE m_previousBitmaps;
  CScopedModule m_resources;
  CScopedModule m_bitmaps;
};
