// Builds settings streams record by record for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crash/core/settings_stream.h"

namespace vt::crash::test {

// Each adding call appends one record and returns the builder for chaining. A record is a length
// byte, the name, a type byte and the value, so a name can have at most 255 characters.
class StreamBuilder {
 public:
  StreamBuilder() : bytes_(kSettingsStreamHeader) {}

  // A record with a raw value after its type byte.
  StreamBuilder& Raw(std::string_view name, uint8_t type, std::string_view value) {
    bytes_.push_back(static_cast<char>(name.size()));
    bytes_ += name;
    bytes_.push_back(static_cast<char>(type));
    bytes_ += value;
    return *this;
  }
  StreamBuilder& Bool(std::string_view name, bool v) {
    return Raw(name, v ? settings_type::kTrue : settings_type::kFalse, "");
  }
  StreamBuilder& Int(std::string_view name, int32_t v) {
    return Raw(name, settings_type::kInt32, Le32(static_cast<uint32_t>(v)));
  }
  StreamBuilder& Text(std::string_view name, std::string_view v) {
    return Raw(name, settings_type::kString, std::string(1, static_cast<char>(v.size())) += v);
  }
  // Returns a copy closed with a zero byte, leaving the builder itself open for more records.
  std::string End() const { return bytes_ + '\0'; }

  // Lowest byte first: 60000 is 0xea60 and becomes 60 ea 00 00.
  static std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
  }

 private:
  std::string bytes_;
};

}  // namespace vt::crash::test
