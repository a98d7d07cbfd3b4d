/*
 * Reads store values as plain text by opening a key, reading one value and flattening it according
 * to its type, and supplies the access masks that keys are opened with.
 */
#include "platform/store/registry_routines.h"

namespace vt::store {

namespace {

base::String TextOf(const Value& value) {
  switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
      return value.text;
    case ValueType::MultiString: {
      base::String out;
      for (size_t i = 0; i < value.lines.size(); ++i) {
        if (i > 0) out += u"\r\n";
        out += value.lines[i];
      }
      return out;
    }
    case ValueType::Binary: {
      base::String out;
      // Low byte first: 41 00 42 gives "A", and the unpaired 42 ends the loop.
      for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(value.bytes[i]) |
                                     static_cast<unsigned char>(value.bytes[i + 1]) << 8);
      }
      return out;
    }
    case ValueType::DWord:
      return {};
  }
  return {};
}

}  // namespace

// Key::Write tests the KEY_SET_VALUE bit, which KEY_READ lacks and KEY_ALL_ACCESS has, so a
// read-only key refuses writes.
uint32_t GetRegistryAccess(bool read_only) {
  return (read_only ? KEY_READ : KEY_ALL_ACCESS) | KEY_WOW64_64KEY;
}

bool ReadRegString(RootKey root, base::StringView key_path, base::StringView value_name,
                   bool /*view64*/, base::String& text) {
  text.clear();
  auto key = Key::Open(root, key_path, KEY_READ);
  if (!key) return false;
  if (auto value = key->Read(value_name)) text = TextOf(*value);
  return true;
}

}  // namespace vt::store
