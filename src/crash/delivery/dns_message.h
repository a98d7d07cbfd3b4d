// The bytes of one DNS question and of its reply. A reply counts only when it answers the
// question asked: its identifier, its answer flag and its question must match. Replies are
// read within their 512 bytes; records of other types are passed over; a name must end inside
// its record, and its compression pointers may only lead backwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

inline constexpr int kDnsTypeNs = 2;
inline constexpr int kDnsTypeMx = 15;
inline constexpr size_t kMaxDnsReply = 512;

struct DnsQuestion {
  uint16_t id = 0;
  std::string name;  // "example.org"
  int type = kDnsTypeMx;
};

struct DnsAnswer {
  bool ours = false;  // the reply answers the question asked
  bool ok = false;    // and has response code 0 and could be read whole
  // The names of the answer section's records of the type asked (mail exchangers by their
  // preference, the lowest first), and for NS questions those of the authority section.
  std::vector<std::string> answers, authorities;
};

// The query: the question's identifier, recursion desired, one question of its type, class IN.
// Empty when the name cannot be written as labels.
std::string EncodeDnsQuery(const DnsQuestion& question);
DnsAnswer ParseDnsReply(std::string_view reply, const DnsQuestion& asked);

}  // namespace vt::crash
