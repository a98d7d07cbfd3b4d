/*
 * Looks up the mail host for an e-mail address with a small DNS client over UDP. FindMailServer
 * takes the domain from the address and calls QueryDns, which encodes one question, sends it to
 * all given servers and takes the first reply that parses and holds names. GetDnsServers supplies
 * that server list from a resolver configuration file. Failures come back as empty results or with
 * `ok` false.
 */
#include "crash/ui/dns_mx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vt::crash {
namespace {

// Serves as both the receive buffer's size and the longest reply ParseDnsReply accepts.
constexpr size_t kMaxReply = 512;
constexpr int kMaxPointers = 16;  // more jumps than any honest name needs
// Applies to each wait, not to the whole query: a reply without names starts a new wait for the
// next server.
constexpr int kWaitMs = 5000;

uint16_t Be16(std::string_view b, size_t at) {
  // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into the other
  // half. The caller makes sure that at + 1 is inside the data.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}

// Reads the name at `pos`, moving `pos` past it; false when it runs out of the reply, is too
// long or follows too many pointers.
bool DecodeDnsName(std::string_view reply, size_t& pos, std::string& name) {
  size_t at = pos;
  bool jumped = false;
  int pointers = 0;
  name.clear();
  for (;;) {
    if (at >= reply.size()) return false;
    const uint8_t len = static_cast<uint8_t>(reply[at]);
    if (len == 0) {
      if (!jumped) pos = at + 1;
      return true;
    }
    // Both top bits set mark a two-byte pointer whose other 14 bits are an offset from the start
    // of the reply: C0 0C leads to offset 12. Counting the jumps ends a name that points back to
    // itself.
    if (len >= 192) {
      if (at + 1 >= reply.size() || ++pointers > kMaxPointers) return false;
      // Only the first jump moves `pos`, because the record goes on right after that pointer,
      // wherever the name itself continues.
      if (!jumped) pos = at + 2;
      jumped = true;
      at = Be16(reply, at) & 0x3FFF;
      continue;
    }
    // Lengths from 64 to 191 are neither a label nor a pointer and are refused.
    if (len > 63 || at + 1 + len > reply.size() || name.size() + len + 1 > 255) return false;
    if (!name.empty()) name += '.';
    name.append(reply.substr(at + 1, len));
    at += 1 + len;
  }
}

bool ReadDnsRecords(std::string_view reply, int count, size_t& pos, std::vector<std::string>& list,
                    int type) {
  for (int i = 0; i < count; ++i) {
    std::string owner, name;
    if (!DecodeDnsName(reply, pos, owner) || pos + 10 > reply.size()) return false;
    const size_t data_len = Be16(reply, pos + 8);
    // After the owner name come ten fixed bytes, the last two being the data length. MX data
    // starts with a two-byte preference, which is skipped, so the host name is at 12.
    size_t data = pos + (type == kDnsTypeMx ? 12 : 10);
    const size_t next = pos + 10 + data_len;
    if (next > reply.size() || data > next || !DecodeDnsName(reply, data, name)) return false;
    list.push_back(name);
    // The next record is found by the data length, not by where the name ended, as a compressed
    // name may have ended elsewhere.
    pos = next;
  }
  return true;
}

}  // namespace

std::string EncodeDnsQuery(std::string_view name, int type) {
  // The length is given because the header contains zero bytes that would end the string early. It
  // asks for recursion and announces one question.
  std::string q("\x00\x01\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  size_t start = 0;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const size_t len = dot - start;
    // Empty or overlong labels make the whole query empty. "a.bc" is encoded as 1 a 2 b c 0, and a
    // single dot at the end is accepted.
    if (len == 0 || len > 63) return {};
    q.push_back(static_cast<char>(len));
    q.append(name.substr(start, len));
    start = dot + 1;
  }
  if (name.empty() || q.size() - 12 > 254) return {};
  q.push_back('\0');
  q += {'\0', static_cast<char>(type), '\0', '\1'};
  return q;
}

DnsAnswer ParseDnsReply(std::string_view reply, int type) {
  DnsAnswer out;
  if (reply.size() < 12 || reply.size() > kMaxReply || (reply[3] & 0x0F) != 0) return out;
  size_t pos = 12;
  std::string question;
  const int questions = Be16(reply, 4);
  for (int i = 0; i < questions; ++i) {
    // Each question is a name plus four bytes of type and class; it is skipped to reach the
    // answers.
    if (!DecodeDnsName(reply, pos, question) || (pos += 4) > reply.size()) return out;
  }
  if (!ReadDnsRecords(reply, Be16(reply, 6), pos, out.answers, type)) return out;
  if (type == kDnsTypeNs && !ReadDnsRecords(reply, Be16(reply, 8), pos, out.authorities, type)) {
    return out;
  }
  // Set only after all wanted records were read, so names collected before an error come with `ok`
  // false.
  out.ok = true;
  return out;
}

DnsAnswer QueryDns(std::string_view name, const std::vector<DnsServer>& servers, int type) {
  const std::string query = EncodeDnsQuery(name, type);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  // The socket is opened before the query is checked, so it has to be closed on this way out too.
  if (query.empty() || fd < 0) {
    if (fd >= 0) close(fd);
    return {};
  }
  int sent = 0;
  for (const auto& server : servers) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port);
    if (inet_pton(AF_INET, server.address.c_str(), &to.sin_addr) != 1) continue;
    // Counts the successful sends, which is also the highest number of replies worth waiting for.
    sent +=
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0;
  }
  DnsAnswer result;
  for (; sent > 0; --sent) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) break;
    char buf[kMaxReply];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) break;
    DnsAnswer reply = ParseDnsReply(std::string_view(buf, static_cast<size_t>(n)), type);
    // A valid reply without names does not end the search; another server may know more.
    if (reply.ok && (!reply.answers.empty() || !reply.authorities.empty())) {
      result = reply;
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
  // Handles the form "Name <user@host>".
  if (!domain.empty() && domain.back() == '>') domain.pop_back();
  std::string short_domain = domain;
  size_t dots = 0;
  for (size_t i = domain.size(); i-- > 0;) {
    // Keeps the last three labels for a second try: "a.b.example.co.uk" becomes "example.co.uk".
    // It is used only when the full domain yields no mail host.
    if (domain[i] == '.' && ++dots == 3) {
      short_domain = domain.substr(i + 1);
      break;
    }
  }
  DnsAnswer mx = QueryDns(domain, servers, kDnsTypeMx);
  if (mx.answers.empty() && short_domain != domain)
    mx = QueryDns(short_domain, servers, kDnsTypeMx);
  return mx.answers.empty() ? std::string() : mx.answers.front();
}

}  // namespace vt::crash
