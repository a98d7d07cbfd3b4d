// The table of files under resources/ that the build generates and links into the program.
#pragma once

#include <cstddef>

namespace vt::classlib {

struct TEmbeddedResource {
  const char* path;
  const char* begin;
  const char* end;
};
// Ends with an entry of null pointers, not counted in kEmbeddedResourceCount.
extern const TEmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;

}  // namespace vt::classlib
