/*
 * Fetches text over HTTP and, for INI texts, parses it and passes it to a callback. Failures end
 * in the debug output and not in an exception: a failed request gives an empty text.
 */
#include "services/download_text.h"

#include "base/debug_output.h"

namespace vt::services {

base::String DownloadText(const base::String& url, const net::Timeouts& timeouts) {
  net::HttpRequest request;
  request.url = base::ToUtf8(url);
  // Fetched from the server itself, never from a cache on the way.
  request.headers = {"Accept-Charset: utf-8", "Cache-Control: no-cache", "Pragma: no-cache"};
  request.timeouts = timeouts;
  net::HttpReply reply = net::HttpGet(request);
  if (!reply.Ok()) {
    base::DebugOutput("Download of " + request.url + " failed: " + reply.FailureText());
    return {};
  }
  std::string_view body = reply.body;
  // Without a zero byte find gives npos, and substr then keeps the whole body.
  return net::ReplyText(body.substr(0, body.find('\0')));
}

void ReadDownloadedIni(const base::String& url, const net::Timeouts& timeouts,
                       const std::function<void(const base::MemIniFile& ini)>& read) {
  base::String text = DownloadText(url, timeouts);
  if (text.empty()) return;
  try {
    // Parsing and the callback share this try, so an exception from either is logged.
    read(base::MemIniFile::FromBytes(base::ToUtf8(text)));
  } catch (const std::exception& e) {
    base::DebugOutput("The INI text from " + base::ToUtf8(url) + " could not be read: " + e.what());
  }
}

}  // namespace vt::services
