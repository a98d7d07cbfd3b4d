// The packed symbol format: the program's own symbol data (linked into it as the resource
// "QEL/EXCEPT") and ".qel" files beside a module. A marker, u32 payload length, u32 version
// (2 or 3), and for version 3 two u32 identifiers and a u32 flag word; then the payload,
// enciphered and packed in the checked container. Numbers are little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "crash/core/map_file.h"

namespace vt::crash {

inline constexpr std::string_view kSymbolDataMarker = "VTSYMDAT";
// The name the program's own symbol data is linked in under (base/builtin_resources.h).
inline constexpr std::string_view kSymbolDataResource = "QEL/EXCEPT";
inline constexpr uint32_t kSymbolDataMinimalFlag = 1;

// The key the payload of `payload_length` bytes is enciphered with.
std::string SymbolDataKey(uint32_t payload_length);

// The text a minimal resource's identity is compared with: the total length and the two
// identifiers as "$" + 8 hex digits, joined by ", ".
std::string SymbolDataIdentity(uint32_t total_length, uint32_t id1, uint32_t id2);

// Where a minimal resource finds the identity of its full symbol file (the settings'
// "MinDebugInfo"); answers an empty text when the module has none. Unset: none.
using MinDebugInfoSource = std::function<std::string(uint64_t module_handle)>;
void SetMinDebugInfoSource(MinDebugInfoSource source);

// Reads packed symbol data into `map`, whose CodeStart is set. False (and `map` not loaded)
// on a short, mismatched, cut or damaged text.
bool ReadDebugInfoStream(TMapFile& map, std::string_view text);

}  // namespace vt::crash
