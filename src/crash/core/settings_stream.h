// The settings resource: a binary form stream ("TPF0", class "TQelExcept", object "qelExcept",
// then property records up to a zero byte) read into a list of typed properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

// The kind of a stored value; the numbers are those the settings writes compare.
enum class PropKind : uint8_t { kText = 0, kInteger = 1, kBoolean = 2 };

struct SettingsProperty {
  std::string name;  // 8-bit, compared exactly
  PropKind kind = PropKind::kText;
  bool boolean = false;
  int32_t integer = 0;
  std::u16string text;
};

struct SettingsStreamResult {
  // Every record in stream order; a name may occur twice (lookups take the first).
  std::vector<SettingsProperty> properties;
  // Set when the stream stopped early: the record's type byte was unknown, or a length or the
  // stream itself ended before the bytes it promised (the properties before it are kept).
  std::optional<uint8_t> bad_type;
};

// A stream whose first bytes are not the expected header gives no properties and no error.
SettingsStreamResult ReadSettingsStream(std::string_view bytes);

// Reads one value of the given type byte at `pos`, which moves past it; false when the type is
// unknown or the value runs past the end (then `pos` stays). Other form streams share it.
bool ReadStreamValue(std::string_view bytes, size_t& pos, uint8_t type, SettingsProperty& prop);

// "Internal error: Invalid settings resource ($<type in lower-case hex>)."
std::u16string InvalidSettingsResourceText(uint8_t type);

// The value type bytes of the stream.
namespace settings_type {
inline constexpr uint8_t kInt8 = 2, kInt16 = 3, kInt32 = 4, kString = 6, kIdent = 7, kFalse = 8,
                         kTrue = 9, kLString = 12, kWString = 18, kUtf8String = 20;
}

// The header every settings stream starts with.
inline constexpr std::string_view kSettingsStreamHeader{"TPF0\x0aTQelExcept\x09qelExcept", 25};

}  // namespace vt::crash
