#include "base/builtin_resources.h"

// The linker defines these around the section when at least one entry is linked.
extern "C" {
extern const vt::base::BuiltinResource __start_vt_builtin_resources[] __attribute__((weak));
extern const vt::base::BuiltinResource __stop_vt_builtin_resources[] __attribute__((weak));
}

namespace vt::base {

std::optional<std::string_view> FindBuiltinResource(std::string_view name) {
  const BuiltinResource* it = __start_vt_builtin_resources;
  const BuiltinResource* end = __stop_vt_builtin_resources;
  if (it == nullptr || end == nullptr) return std::nullopt;
  for (; it < end; ++it)
    if (name == it->name) return std::string_view(it->begin, size_t(it->end - it->begin));
  return std::nullopt;
}

}  // namespace vt::base
