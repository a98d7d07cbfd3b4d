// HTTP requests through libcurl, for the services that talk to the maker's servers.
// Every request follows redirects (http and https only, and never from https to http), gives up on a connection that does not
// open and on a transfer that stalls, and bounds the reply it keeps, so a dead or hostile
// server never hangs or floods the calling thread. Proxies come from the environment, as
// libcurl reads them. Calls block; they are made from worker threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/net/multipart_form.h"

namespace vt::net {

struct Timeouts {
  // A connection that has not opened after this long fails.
  int connect_ms = 10000;
  // A transfer during which no byte moves for this long fails (checked about once a second).
  int idle_ms = 15000;
  // The whole request fails after this long; 0 for no limit.
  int total_ms = 0;
};

struct HttpRequest {
  std::string url;                   // UTF-8
  std::vector<std::string> headers;  // "Name: value" lines, sent as they stand
  std::string user_agent;            // no User-Agent header when empty
  Timeouts timeouts;
  size_t max_reply_bytes = 1 << 20;  // a longer reply fails
};

struct HttpReply {
  bool completed = false;  // a whole reply arrived, whatever its status
  long status = 0;         // the status of the last reply, after redirects
  std::string body;        // the body of that reply
  std::string error;       // why the request failed, for the debug output
  // A whole reply with a success status (2xx): an error page is not an answer.
  bool Ok() const { return completed && status >= 200 && status < 300; }
  // Why a request that is not Ok gave no answer: its error, or the status of the error page.
  std::string FailureText() const { return completed ? "status " + std::to_string(status) : error; }
};

// The schemes a request for `url` may be redirected to: "https" for an https address (a
// redirect never drops the encryption), else "http,https".
const char* RedirectSchemes(std::string_view url);

HttpReply HttpGet(const HttpRequest& request);
// Sends `body` as it stands; the request's headers name its content type.
HttpReply HttpPost(const HttpRequest& request, std::string_view body);
// Sends the form as multipart/form-data with a boundary of libcurl's making. The files are read
// from the start at each call.
HttpReply HttpPost(const HttpRequest& request, const MultipartForm& form);

// A reply's bytes as text: UTF-8, with a leading byte-order mark dropped.
base::String ReplyText(std::string_view body);

}  // namespace vt::net
