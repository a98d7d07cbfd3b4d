/*
 * Prepares a request with address, user agent and timeouts; the caller adds headers and form data.
 */
#include "services/feedback_post.h"

namespace vt::services {

net::HttpRequest FeedbackRequest(const base::String& url, const net::Timeouts& timeouts) {
  net::HttpRequest request;
  request.url = base::ToUtf8(url);
  request.user_agent = kFeedbackUserAgent;
  request.timeouts = timeouts;
  return request;
}

}  // namespace vt::services
