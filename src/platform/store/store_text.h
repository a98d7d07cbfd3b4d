// How the store writes names and values into its files, so that any name or value reads back
// as it was written: bytes that the file's syntax gives a meaning (and any byte outside
// printable ASCII) become "%" and two hexadecimal digits. Internal to the store.
#pragma once

#include <optional>
#include <string>

#include "base/text.h"
#include "platform/store/registry.h"

namespace vt::store {

// The section of the root key itself.
inline constexpr char16_t kRootSection[] = u"@";

// A key path as its section name: the parts between "\" each escaped, empty parts dropped,
// joined by "\"; kRootSection when no part is left.
base::String SectionOfPath(base::StringView path);
// A value name as its entry name; the default value ("") is "@".
base::String EntryOfName(base::StringView name);

// A value as "type:data"; nullopt from DecodeValue for text that is not one.
base::String EncodeValue(const Value& value);
std::optional<Value> DecodeValue(base::StringView text);

}  // namespace vt::store
