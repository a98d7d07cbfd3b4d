#include "services/server_addresses.h"

#include <cstdlib>

#include "base/invoking_user.h"

namespace vt::services {

namespace {

// A root process started by a user never takes its servers from that user's environment.
base::String Join(const char* variable, base::StringView fallback, base::StringView path) {
  const char* value = base::EnvironmentIsOwn() ? std::getenv(variable) : nullptr;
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

bool IsWebAddress(base::StringView url) {
  base::String lower = base::LowerCase(base::String(url));
  for (base::StringView scheme : {u"http://", u"https://"})
    if (lower.size() > scheme.size() && base::StringView(lower).starts_with(scheme)) return true;
  return false;
}

}  // namespace vt::services
