/*
 * Parses a PE image held in memory into a PeImage without loading it. Reader does little-endian
 * reads that return 0 and clear its ok flag when out of range, so the parser can read several
 * fields and check ok once afterwards. Section headers map RVAs to file offsets through
 * RvaToOffset. The parser reads machine, DLL flag, entry point and export presence, collects
 * imported DLL names, then walks the resource tree with an explicit work stack, storing each
 * leaf's bytes under a "type/name/language" key.
 */
#include "pe_resources.h"

#include <cstring>

namespace {

struct Reader {
  const std::vector<uint8_t>& d;
  bool ok = true;
  uint32_t u16(size_t at) {
    // Comparing against the remaining size keeps at + 2 from wrapping; an offset past the end
    // clears ok and yields 0.
    if (at > d.size() || d.size() - at < 2) { ok = false; return 0; }
    return d[at] | (d[at + 1] << 8);
  }
  uint32_t u32(size_t at) {
    if (at > d.size() || d.size() - at < 4) { ok = false; return 0; }
    // The top byte is widened first so a value of 0x80 or more shifted by 24 stays unsigned.
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
  }
};

struct Section { uint32_t va, vsize, rawSize, rawPtr; };

// File offset of `size` bytes at `rva`, or false when they are not all in
// one section's raw data.
bool RvaToOffset(const std::vector<Section>& sections, size_t fileSize, uint32_t rva, uint32_t size,
                 size_t& offset) {
  for (const Section& s : sections) {
    const uint64_t span = s.rawSize;  // only bytes present in the file
    // The sums are 64-bit so rva + size cannot wrap. The first matching section wins. Example: va
    // 0x1000, rawSize 0x200, rva 0x11F0 fits 16 bytes (end 0x1200) but not 17.
    if (rva >= s.va && uint64_t(rva) + size <= uint64_t(s.va) + span) {
      const uint64_t off = uint64_t(s.rawPtr) + (rva - s.va);
      // A section's raw data may itself reach past the end of the file.
      if (off + size > fileSize) return false;
      offset = static_cast<size_t>(off);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ResourceKeyPart(uint32_t id) { return std::to_string(id); }

bool ParsePeImage(const std::vector<uint8_t>& data, PeImage& out, std::string& error) {
  Reader r{data};
  out = PeImage{};
  if (r.u16(0) != 0x5A4D) { error = "no MZ header"; return false; }
  const uint32_t pe = r.u32(0x3C);
  if (!r.ok || r.u32(pe) != 0x00004550) { error = "no PE signature"; return false; }
  out.machine = static_cast<uint16_t>(r.u16(pe + 4));
  const uint32_t sectionCount = r.u16(pe + 6);
  const uint32_t optSize = r.u16(pe + 20);
  out.dll = (r.u16(pe + 22) & 0x2000) != 0;
  const size_t opt = size_t(pe) + 24;
  const uint32_t magic = r.u16(opt);
  if (magic != 0x10B && magic != 0x20B) { error = "unknown optional header"; return false; }
  out.entryRva = r.u32(opt + 16);
  // The directory count sits 16 bytes further on in the 0x20B header form.
  const size_t dirCountAt = opt + (magic == 0x10B ? 92 : 108);
  const uint32_t dirCount = r.u32(dirCountAt);
  const size_t dirs = dirCountAt + 4;
  auto dir = [&](uint32_t i, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    // A directory is read only if it is counted and lies inside optSize; for index 2 in the 0x10B
    // form, 3 * 8 + 96 = 120, so optSize must be at least 120.
    if (i >= dirCount || (i + 1) * 8 + dirs - opt > optSize) return;
    rva = r.u32(dirs + i * 8);
    size = r.u32(dirs + i * 8 + 4);
  };
  std::vector<Section> sections;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    // The section table follows the optional header, 40 bytes per entry.
    const size_t s = opt + optSize + size_t(i) * 40;
    sections.push_back({r.u32(s + 12), r.u32(s + 8), r.u32(s + 16), r.u32(s + 20)});
  }
  // One ok check covers every header read above, including section entries past the end.
  if (!r.ok) { error = "truncated headers"; return false; }

  uint32_t rva, size;
  dir(0, rva, size);
  out.hasExportDirectory = rva != 0 && size != 0;

  dir(1, rva, size);
  if (rva) {
    // Descriptors are 20 bytes each; the table ends at one whose fields at +12 and +16 are both
    // zero, and the directory size is not used.
    for (uint32_t i = 0;; ++i) {
      size_t at;
      if (!RvaToOffset(sections, data.size(), rva + i * 20, 20, at)) { error = "bad import table"; return false; }
      const uint32_t nameRva = r.u32(at + 12);
      if (nameRva == 0 && r.u32(at + 16) == 0) break;
      size_t nameAt;
      if (!RvaToOffset(sections, data.size(), nameRva, 1, nameAt)) { error = "bad import name"; return false; }
      std::string name;
      while (nameAt < data.size() && data[nameAt] && name.size() < 260) name += char(data[nameAt++]);
      out.importedDlls.push_back(name);
      if (i > 4096) { error = "import table without end"; return false; }
    }
  }

  dir(2, rva, size);
  // No resource directory: success with an empty resource map.
  if (!rva) return true;
  size_t base;
  if (!RvaToOffset(sections, data.size(), rva, 16, base)) { error = "bad resource directory"; return false; }
  // Entries: high bit of the name = string name, high bit of the offset =
  // sub-directory. Both are relative to the resource section.
  auto namePart = [&](uint32_t name, std::string& part) {
    // Numeric IDs keep their low 16 bits; a string name is a 16-bit count followed by that many
    // 16-bit units, each cut to its low 7 bits.
    if (!(name & 0x80000000u)) { part = ResourceKeyPart(name & 0xFFFF); return true; }
    const size_t at = base + (name & 0x7FFFFFFF);
    const uint32_t len = r.u16(at);
    part = "\"";
    for (uint32_t k = 0; k < len; ++k) part += char(r.u16(at + 2 + k * 2) & 0x7F);
    part += "\"";
    return r.ok;
  };
  struct Level { size_t at; std::string prefix; int depth; };
  // Depth 0 holds types, 1 names, 2 languages; the stack replaces recursion.
  std::vector<Level> work{{base, "", 0}};
  size_t visited = 0;
  while (!work.empty()) {
    const Level lv = work.back();
    work.pop_back();
    if (++visited > 100000) { error = "resource tree without end"; return false; }
    // Named and ID entries are counted separately; entries are 8 bytes each after the 16-byte
    // header.
    const uint32_t n = r.u16(lv.at + 12) + r.u16(lv.at + 14);
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = lv.at + 16 + size_t(i) * 8;
      const uint32_t name = r.u32(e), target = r.u32(e + 4);
      std::string part;
      if (!namePart(name, part)) { error = "bad resource name"; return false; }
      // Type 3, name 1, language 1033 gives "3/1/1033".
      const std::string key = lv.prefix.empty() ? part : lv.prefix + "/" + part;
      if (target & 0x80000000u) {
        // Only depths 0 and 1 may point to sub-directories, so the tree is at most three levels.
        if (lv.depth >= 2) { error = "resource tree too deep"; return false; }
        work.push_back({base + (target & 0x7FFFFFFF), key, lv.depth + 1});
        continue;
      }
      if (lv.depth != 2) { error = "resource data above language level"; return false; }
      const size_t entry = base + target;
      const uint32_t dataRva = r.u32(entry), dataSize = r.u32(entry + 4);
      size_t at;
      if (!r.ok || !RvaToOffset(sections, data.size(), dataRva, dataSize, at)) {
        error = "resource data outside the file: " + key;
        return false;
      }
      // A repeated key replaces the earlier bytes.
      out.resources[key].assign(data.begin() + at, data.begin() + at + dataSize);
    }
    // Reads past the end return 0, so ok is checked once per directory.
    if (!r.ok) { error = "truncated resource directory"; return false; }
  }
  return true;
}
