// A MultipartForm as libcurl's MIME structure, its files read with pread from their start.
// Internal to the network library.
#pragma once

#include <curl/curl.h>

#include "platform/net/multipart_form.h"

namespace vt::net {

class CurlMime {
 public:
  // `handle` may be null (no transfer could be made); the MIME structure is then empty.
  CurlMime(CURL* handle, const MultipartForm& form);
  ~CurlMime() { curl_mime_free(mime_); }
  CurlMime(const CurlMime&) = delete;
  CurlMime& operator=(const CurlMime&) = delete;

  curl_mime* Get() const { return mime_; }

 private:
  curl_mime* mime_ = nullptr;
};

}  // namespace vt::net
