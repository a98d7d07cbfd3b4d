// SMTP reply lines as the client reads them: the bytes arrive in chunks (the first byte sets
// their size), each chunk is appended and the reply tested for completeness; a complete reply,
// or what came when it passes the client's cap, is read as an EHLO reply.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "crash/delivery/smtp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::crash;
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string reply;
  int offers = 0;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    reply.append(bytes.substr(at, chunk));
    if (IsReplyComplete(reply) || reply.size() > 64 * 1024) {
      const HelloOffers o = ReadHelloReply(reply);
      offers += o.start_tls + o.auth_login;
      reply.clear();
    }
  }
  return offers > static_cast<int>(size) ? 1 : 0;
}
