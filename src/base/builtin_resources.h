// Resources that the build makes and links into the program, found by name. Each one is an entry
// in the linker section "vt_builtin_resources", made by the build's vt_builtin_resource rule; a
// program that links none finds none.
#pragma once

#include <optional>
#include <string_view>

namespace vt::base {

// Entries of separate objects lie in the section at their alignment, and the compiler gives a
// 24-byte aggregate 16; a size that is a multiple of its alignment keeps the stride exact.
struct alignas(32) BuiltinResource {
  const char* name;
  const char* begin;
  const char* end;
};

// The bytes of the linked resource called `name` (exact comparison).
std::optional<std::string_view> FindBuiltinResource(std::string_view name);

}  // namespace vt::base
