// What the posts to the feedback server share. Internal to the services.
#pragma once

#include <string>

#include "base/text.h"
#include "platform/net/http.h"

namespace vt::services {

inline constexpr char kFeedbackUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Maxthon)";

// A request to `url` with the feedback client's user agent.
net::HttpRequest FeedbackRequest(const base::String& url, const net::Timeouts& timeouts);

}  // namespace vt::services
