// Install script parser. The first byte picks the system facts (family,
// version, build), the rest is the script.
//
// Checked on every input:
//   - every path entry has an alias and a key path, every value entry an
//     alias, a value name, a known type and (for strings) a text;
//   - no value entry has the same alias and value name as the one right
//     before it;
//   - a lookup by key path and value name finds the first value entry of the
//     alias of the first path entry of that key path.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/installscript.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  installscript::SystemFacts facts;
  facts.ntFamily = (pick & 1) != 0;
  facts.major = 3u + ((pick >> 1) & 7u);
  facts.minor = (pick >> 4) & 3u;
  facts.build64 = (pick & 0x40) != 0;
  facts.driverDir = (pick & 0x80) ? L"" : L"C:\\drivers\\x64\\3";
  facts.systemDir = L"C:\\windows\\system32";
  std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);

  auto paths = installscript::ParsePathEntries(script);
  auto values = installscript::ParseValueEntries(script, facts);
  for (const auto& p : paths) Check(!p.alias.empty() && !p.keyPath.empty());
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& v = values[i];
    Check(!v.alias.empty() && !v.name.empty());
    Check(v.type == installscript::kTypeString || v.type == installscript::kTypeNumber);
    if (v.type == installscript::kTypeString) Check(!v.text.empty());
    if (i > 0) Check(!(values[i - 1].alias == v.alias && values[i - 1].name == v.name));
  }
  for (const auto& p : paths) {
    const installscript::PathEntry* first = nullptr;
    for (const auto& q : paths) {
      if (installscript::EqualsNoCase(q.keyPath, p.keyPath)) {
        first = &q;
        break;
      }
    }
    if (first != &p) continue;  // lookups use the first entry of a key path
    for (const auto& v : values) {
      if (!installscript::EqualsNoCase(v.alias, p.alias)) continue;
      Check(installscript::FindValue(paths, values, p.keyPath, v.name) == &v);
      break;
    }
  }
  return 0;
}
