// The plain GET the update check and the news download fetch their INI texts with.
#pragma once

#include <functional>

#include "base/mem_ini_file.h"
#include "base/text.h"
#include "platform/net/http.h"

namespace vt::services {

// How long a download may wait for a connection, for the next byte, and in all.
inline constexpr net::Timeouts kDownloadTimeouts{10000, 15000, 60000};

// The body of an HTTP GET of `url` as text: UTF-8 up to its first zero byte, a byte-order mark
// dropped. Empty when the request fails or the reply has an error status; the reason goes to
// the debug output.
base::String DownloadText(const base::String& url,
                          const net::Timeouts& timeouts = kDownloadTimeouts);

// Downloads the INI text at `url` and hands it to `read`. Nothing is read when the download
// fails or gives an empty text; an exception from `read` is written to the debug output.
void ReadDownloadedIni(const base::String& url, const net::Timeouts& timeouts,
                       const std::function<void(const base::MemIniFile& ini)>& read);

}  // namespace vt::services
