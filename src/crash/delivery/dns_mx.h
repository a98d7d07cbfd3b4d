// The mail exchanger of a domain, asked of a DNS server over UDP: for mail delivered straight to
// the recipients' servers. Each query has a random identifier, and only a reply from a server
// asked that answers the question is taken (dns_message.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crash/delivery/dns_message.h"

namespace vt::crash {

struct DnsServer {
  std::string address;  // dotted IPv4
  uint16_t port = 53;
};

// Sends the query to every server and takes the first usable reply; 5 s for them all.
DnsAnswer QueryDns(std::string_view name, const std::vector<DnsServer>& servers, int type);
// The name servers of /etc/resolv.conf (IPv4 only).
std::vector<DnsServer> GetDnsServers(const std::string& resolv_conf = "/etc/resolv.conf");
// The mail exchanger of the lowest preference for the domain of `address` (after its "@",
// without a trailing ">"), else for its last three labels; empty when none was found.
std::string FindMailServer(std::string_view address, const std::vector<DnsServer>& servers);

}  // namespace vt::crash
