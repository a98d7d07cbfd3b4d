#include "services/server_addresses.h"

#include <cstdlib>

namespace vt::services {

namespace {

base::String Join(const char* variable, base::StringView fallback, base::StringView path) {
  const char* value = std::getenv(variable);
  base::String base = value && *value ? base::FromUtf8(value) : base::String(fallback);
  while (!base.empty() && base.back() == u'/') base.pop_back();
  return base + base::String(path);
}

}  // namespace

base::String UpdateServerUrl(base::StringView path) {
  return Join(kUpdateServerVariable, kUpdateServer, path);
}

base::String FeedbackServerUrl(base::StringView path) {
  return Join(kFeedbackServerVariable, kFeedbackServer, path);
}

}  // namespace vt::services
