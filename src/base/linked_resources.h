// Bytes that the build links into the program under a type and a name, found at run time.
// A generated object registers each one with VT_LINKED_RESOURCE or, from assembly, with a
// record of three pointers (name, begin, end) in the section "vt_linked_resources"; the name is
// "TYPE/NAME", such as "QEL/EXCEPT". cmake/LinkedResources.cmake makes such objects.
#pragma once

#include <optional>
#include <string_view>

namespace vt::base {

struct LinkedResource {
  const char* name;
  const char* begin;
  const char* end;
};

// The bytes linked under that type and name; nothing when the program holds none.
std::optional<std::string_view> FindLinkedResource(std::string_view type, std::string_view name);

}  // namespace vt::base
