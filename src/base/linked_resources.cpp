#include "base/linked_resources.h"

#include <string>

// The linker collects every record of the section between these two symbols. Weak: a program
// without linked resources has neither.
extern "C" const vt::base::LinkedResource __start_vt_linked_resources[] __attribute__((weak));
extern "C" const vt::base::LinkedResource __stop_vt_linked_resources[] __attribute__((weak));

namespace vt::base {

std::optional<std::string_view> FindLinkedResource(std::string_view type, std::string_view name) {
  const LinkedResource* it = __start_vt_linked_resources;
  const LinkedResource* end = __stop_vt_linked_resources;
  if (it == nullptr || end == nullptr) return std::nullopt;
  const std::string key = std::string(type) + "/" + std::string(name);
  for (; it < end; ++it) {
    if (it->name != nullptr && key == it->name)
      return std::string_view(it->begin, it->end - it->begin);
  }
  return std::nullopt;
}

}  // namespace vt::base
