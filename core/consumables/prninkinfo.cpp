// CPrnInkInfo: cartridge names from the resource library, joined with the
// type codes of the driver data file.
#include "core/consumables/prninkinfo.h"

#include <cwchar>

#include "core/consumables/inkinfo_internal.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

using namespace inkinfo_internal;

CPrnInkInfo::CPrnInkInfo(const wchar_t* printerName, HMODULE resourceModule)
    : m_resourceModule(resourceModule), m_printerName(printerName ? printerName : L"") {}

CPrnInkInfo::~CPrnInkInfo() = default;

HMODULE CPrnInkInfo::ResourceModule() const {
  // An explicit module wins. Otherwise BaseInfo is asked on every call, so a resource library
  // loaded later is picked up, with the module instance as the fallback.
  if (m_resourceModule != nullptr) return m_resourceModule;
  const CBaseInfo& base = BaseInfo();
  return base.m_hResourceInstance != nullptr ? base.m_hResourceInstance : base.m_hModuleInstance;
}

bool CPrnInkInfo::GetCardridgeTypeName(int nameStringId, wchar_t* out, size_t capacity) const {
  CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeName");
  if (out == nullptr || capacity == 0) return false;
  // LoadStringW writes at most room - 1 characters plus the zero, so a name is never longer than
  // 126 characters.
  size_t room = capacity < kCartridgeNameChars ? capacity : kCartridgeNameChars;
  out[0] = L'\0';
  int n = LoadStringW(ResourceModule(), static_cast<UINT>(nameStringId), out, static_cast<int>(room));
  // A result of zero means the string id has no resource. The buffer is cleared again so callers
  // never see partial text.
  if (n <= 0) {
    out[0] = L'\0';
    trace.Write(L"Error : no string %d\n", nameStringId);
    return false;
  }
  trace.Write(L"acCardridgeName = %s\n", out);
  return true;
}

const wchar_t* CPrnInkInfo::GetCardridgeTypeNum(const wchar_t* printerName, int nameStringId, int inkKeyIndex) {
  CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeNum");
  if (printerName != nullptr) trace.Write(L"Vif Name = %s\n", printerName);
  std::wstring dataFile;
  // Each step returns null on failure before m_result is touched, so the previous answer stays
  // valid.
  if (!DriverDataFileOf(printerName, dataFile)) return nullptr;
  wchar_t name[kCartridgeNameChars];
  if (!GetCardridgeTypeName(nameStringId, name, kCartridgeNameChars)) return nullptr;
  std::wstring types;
  if (!ReadInkKey(dataFile, inkKeyIndex, types)) return nullptr;
  trace.Write(L"acCardridgeType = %s\n", types.c_str());

  size_t nameLength = wcslen(name);
  // The name is at most 126 characters and ReadInkKey returns at most 126, so 252 characters plus
  // the zero always fit in 259.
  if (nameLength + types.size() >= kCartridgeTypeNumChars) return nullptr;
  auto text = std::make_unique<wchar_t[]>(kCartridgeTypeNumChars);
  wmemcpy(text.get(), name, nameLength);
  wmemcpy(text.get() + nameLength, types.data(), types.size());
  text[nameLength + types.size()] = L'\0';
  // Moving in the new buffer frees the previous text, so pointers from earlier calls become
  // invalid.
  m_result = std::move(text);
  trace.Write(L"lpCardridgeType = %s\n", m_result.get());
  return m_result.get();
}
