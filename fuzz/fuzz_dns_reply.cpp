// A DNS reply read as the answer to an MX question and to an NS question for "example.org",
// with the identifier the reply itself carries, so that the reader gets past the header.
#include <cstdint>
#include <string_view>

#include "crash/delivery/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::crash;
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const uint16_t id = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
  size_t names = 0;
  for (int type : {kDnsTypeMx, kDnsTypeNs}) {
    const DnsAnswer answer = ParseDnsReply(reply, DnsQuestion{id, "example.org", type});
    for (const auto& name : answer.answers) names += name.size();
    for (const auto& name : answer.authorities) names += name.size();
  }
  return names > 4096 ? 1 : 0;
}
