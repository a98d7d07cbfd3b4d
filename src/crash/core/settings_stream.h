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

// Reads forward through a stream and refuses every read past its end. Every form stream
// (settings, assistant forms) is read through it.
class StreamCursor {
 public:
  explicit StreamCursor(std::string_view bytes) : bytes_(bytes) {}

  bool Byte(uint8_t& out);
  // The next byte without taking it; false at the end.
  bool Peek(uint8_t& out) const;
  bool Take(size_t n, std::string_view& out);
  // An unsigned little-endian number of 1, 2 or 4 bytes.
  bool Le(size_t n, uint32_t& out);
  // A length byte and that many bytes.
  bool ShortString(std::string_view& out);
  size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads one value of the given type byte; false when the type is unknown or the value runs past
// the end (the stream is then broken: the cursor stops somewhere inside the value).
bool ReadStreamValue(StreamCursor& in, uint8_t type, SettingsProperty& prop);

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
