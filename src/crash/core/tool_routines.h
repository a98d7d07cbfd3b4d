// Small helpers over files and versions.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

// "a.b.c.d": the high and low 16 bits of the most significant word, then of the least.
std::u16string VersionWordsTextW(uint32_t most_significant, uint32_t least_significant);
std::string VersionWordsText(uint32_t most_significant, uint32_t least_significant);

// The file systems here keep no second, short name of a file: a path is its own short and long
// form, less a trailing "/".
std::u16string ShortPathOf(const std::u16string& path);
std::u16string LongPathOf(const std::u16string& path);

// The free share of the 16-bit system heaps of the Windows 9x family; there are none here.
inline uint32_t Get9xFreeResources(int /*kind*/) { return 0; }

}  // namespace vt::crash
