// Reads a PE image file without loading it: machine, export and import
// directories and every resource. Used to check the x86 build, which cannot
// run here, and to compare it with what the loader gives for the x64 build.
// Platform-neutral; every read is bounds-checked and a malformed file yields
// an error, never a crash.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// "type/name/language", each part a number ("1001") or a quoted name.
using ResourceKey = std::string;

struct PeImage {
  uint16_t machine = 0;           // 0x14c i386, 0x8664 x64
  bool dll = false;               // IMAGE_FILE_DLL
  uint32_t entryRva = 0;
  bool hasExportDirectory = false;
  std::vector<std::string> importedDlls;
  std::map<ResourceKey, std::vector<uint8_t>> resources;
};

// Parses `data`; on failure returns false and sets `error`.
bool ParsePeImage(const std::vector<uint8_t>& data, PeImage& out, std::string& error);

std::string ResourceKeyPart(uint32_t id);
