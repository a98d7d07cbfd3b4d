// The built-in value of every setting: what a read finds when neither the module nor the main
// settings hold the property.
#pragma once

#include <cstdint>
#include <string_view>

#include "crash/core/settings_stream.h"

namespace vt::crash {

struct SettingsDefault {
  const char* name;
  PropKind kind;
  bool boolean;
  int32_t integer;
  const char* text;  // 8-bit
};

// The row of `name` (exact comparison), or nullptr.
const SettingsDefault* FindSettingsDefault(std::string_view name);

}  // namespace vt::crash
