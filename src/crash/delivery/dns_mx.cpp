/*
 * Finds the mail exchanger for an address by sending one DNS query over UDP to all given servers
 * and waiting for the first useful reply. FindMailServer cuts the domain out of the address and
 * asks QueryDns, which sends the datagrams, collects replies through ReceiveFrom and leaves their
 * checking to ParseDnsReply. One socket and one deadline serve a whole query, and failures of any
 * kind end in an empty result.
 */
#include "crash/delivery/dns_mx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace vt::crash {
namespace {

// Shared by all servers of one query. FindMailServer may make two queries and so take up to twice
// as long.
constexpr auto kWait = std::chrono::seconds(5);

uint16_t RandomId() {
  uint16_t id = 0;
  if (getrandom(&id, sizeof id, 0) != sizeof id) id = static_cast<uint16_t>(std::random_device()());
  return id;
}

bool SameSender(const sockaddr_in& a, const sockaddr_in& b) {
  // Both sides hold network byte order, so they compare without conversion.
  return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The next datagram from one of `asked` within the deadline; false when none came in time.
// A datagram longer than a reply may be is handed on whole in length, so it is refused.
bool ReceiveFrom(int fd, const std::vector<sockaddr_in>& asked,
                 std::chrono::steady_clock::time_point deadline, std::string& datagram) {
  for (;;) {
    // Worked out anew on each pass, so datagrams from strangers cannot lengthen the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The test for zero or less must come first, because poll takes a negative timeout as waiting
    // without end.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[kMaxDnsReply];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    // MSG_TRUNC returns the datagram's real length even when the buffer cut it short. MSG_DONTWAIT
    // keeps a readiness report with nothing behind it from blocking past the deadline.
    const ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_TRUNC | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) continue;
    for (const auto& server : asked) {
      if (!SameSender(server, from)) continue;
      datagram.assign(buf, std::min(static_cast<size_t>(n), sizeof buf));
      // One byte more than the limit is enough for ParseDnsReply to refuse it: 600 bytes received
      // become 513.
      if (static_cast<size_t>(n) > sizeof buf) datagram.push_back('\0');
      return true;
    }
  }
}

}  // namespace

DnsAnswer QueryDns(std::string_view name, const std::vector<DnsServer>& servers, int type) {
  const DnsQuestion question{RandomId(), std::string(name), type};
  const std::string query = EncodeDnsQuery(question);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (query.empty() || fd < 0) {
    if (fd >= 0) close(fd);
    return {};
  }
  std::vector<sockaddr_in> asked;
  for (const auto& server : servers) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port);
    // A server with a malformed address or a failed send is not listed in `asked`, so no answer is
    // waited for from it.
    if (inet_pton(AF_INET, server.address.c_str(), &to.sin_addr) != 1) continue;
    if (sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
      asked.push_back(to);
  }
  DnsAnswer result;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  std::string datagram;
  // Each server asked gives one answer to this question at most; anything else is passed over.
  for (size_t answered = 0;
       answered < asked.size() && ReceiveFrom(fd, asked, deadline, datagram);) {
    DnsAnswer reply = ParseDnsReply(datagram, question);
    // A late or foreign reply does not count, or it would use up the turn of a server still to
    // answer.
    if (!reply.ours) continue;
    // Refusals and empty answers count too, so the loop ends before the deadline once three
    // servers asked have given three such replies.
    ++answered;
    if (reply.ok && (!reply.answers.empty() || !reply.authorities.empty())) {
      result = std::move(reply);
      break;
    }
  }
  close(fd);
  return result;
}

std::vector<DnsServer> GetDnsServers(const std::string& resolv_conf) {
  std::vector<DnsServer> servers;
  std::ifstream in(resolv_conf);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, address;
    // Needed only as a target for inet_pton, whose result tells whether the text is dotted IPv4;
    // IPv6 entries are dropped here. A file that cannot be opened gives an empty list.
    in_addr ignored{};
    if (words >> key >> address && key == "nameserver" &&
        inet_pton(AF_INET, address.c_str(), &ignored) == 1) {
      servers.push_back({address, 53});
    }
  }
  return servers;
}

std::string FindMailServer(std::string_view address, const std::vector<DnsServer>& servers) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || servers.empty()) return {};
  std::string domain(address.substr(at + 1));
  if (!domain.empty() && domain.back() == '>') domain.pop_back();
  std::string short_domain = domain;
  size_t dots = 0;
  // Counts dots from the right and cuts behind the third: "a.b.example.org" becomes
  // "b.example.org". With fewer than three dots the short name stays equal to the domain and no
  // second query is made.
  for (size_t i = domain.size(); i-- > 0;) {
    if (domain[i] == '.' && ++dots == 3) {
      short_domain = domain.substr(i + 1);
      break;
    }
  }
  DnsAnswer mx = QueryDns(domain, servers, kDnsTypeMx);
  if (mx.answers.empty() && short_domain != domain)
    mx = QueryDns(short_domain, servers, kDnsTypeMx);
  // The answers are already sorted by preference, so the front one is the lowest.
  return mx.answers.empty() ? std::string() : mx.answers.front();
}

}  // namespace vt::crash
