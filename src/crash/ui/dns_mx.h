// The mail exchanger of a domain, asked of a DNS server over UDP: for mail delivered straight to
// the recipients' servers. Replies are read within their 512 bytes; names that point in circles
// or run past the end make the reply unusable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

inline constexpr int kDnsTypeNs = 2;
inline constexpr int kDnsTypeMx = 15;

struct DnsServer {
  std::string address;  // dotted IPv4
  uint16_t port = 53;
};

struct DnsAnswer {
  bool ok = false;  // a reply with response code 0 that could be read whole
  std::vector<std::string> answers, authorities;
};

// The query: identifier 1, recursion desired, one question of `type`, class IN. Empty when the
// name cannot be written as labels.
std::string EncodeDnsQuery(std::string_view name, int type);
// The names of the answer section (and the authority section for NS queries).
DnsAnswer ParseDnsReply(std::string_view reply, int type);
// Sends the query to every server and takes the first usable reply (5 s each wait).
DnsAnswer QueryDns(std::string_view name, const std::vector<DnsServer>& servers, int type);
// The name servers of /etc/resolv.conf (IPv4 only).
std::vector<DnsServer> GetDnsServers(const std::string& resolv_conf = "/etc/resolv.conf");
// The mail exchanger for the domain of `address` (after its "@", without a trailing ">"), else
// for its last three labels; empty when none was found.
std::string FindMailServer(std::string_view address, const std::vector<DnsServer>& servers);

}  // namespace vt::crash
