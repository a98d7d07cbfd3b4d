// The program's own registry routines, on the store.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/store/registry.h"

namespace vt::store {

// KEY_READ when `read_only`, else KEY_ALL_ACCESS; with KEY_WOW64_64KEY, as on a 64-bit system.
uint32_t GetRegistryAccess(bool read_only);

// Opens the key read-only and reads the value as text: string and expandable-string values as
// they are, multi-string values with their lines joined by CR LF, binary values as UTF-16LE
// text (an odd last byte dropped), DWORD values as an empty text. True when the key could be
// opened; `text` is empty when the key or the value is missing. `view64` chooses a registry
// view, of which the store has one.
bool ReadRegString(RootKey root, base::StringView key_path, base::StringView value_name,
                   bool view64, base::String& text);

}  // namespace vt::store
