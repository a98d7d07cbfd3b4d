// Resources that the build makes and links into the program, found by name. Each one is an entry
// in the linker section "vt_builtin_resources", made by the build's vt_builtin_resource rule; a
// program that links none finds none.
#pragma once

#include <optional>
#include <string_view>

namespace vt::base {

struct BuiltinResource {
  const char* name;
  const char* begin;
  const char* end;
};

// The bytes of the linked resource called `name` (exact comparison).
std::optional<std::string_view> FindBuiltinResource(std::string_view name);

}  // namespace vt::base
