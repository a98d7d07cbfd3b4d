/*
 * Turns a DNS question into the bytes of a query and reads a reply back into sorted lists of
 * names. Parsing moves one position through the message: the header and question are checked
 * first, then the answer section is read, then for NS questions the authority section, each step
 * starting where the last one ended. Lengths and offsets taken from the reply are compared with
 * its size before the bytes they cover are read.
 */
#include "crash/delivery/dns_message.h"

#include <algorithm>
#include <utility>

namespace vt::crash {
namespace {

constexpr int kClassIn = 1;
constexpr int kMaxPointers = 16;  // more jumps than any honest name needs
constexpr size_t kMaxName = 255;

// Reads two bytes, high byte first; the caller must have checked that at + 1 lies within `b`. The
// casts keep bytes above 127 from being sign-extended: 0x01 0x2C gives 300.
uint16_t Be16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Names compare without regard to ASCII case, and a final dot is no label.
bool SameName(std::string_view a, std::string_view b) {
  if (a.ends_with('.')) a.remove_suffix(1);
  if (b.ends_with('.')) b.remove_suffix(1);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

// Reads the name at `pos`, whose own bytes end before `limit`, and moves `pos` past them.
// False when it runs past its limit, is too long, or a pointer does not lead backwards.
bool DecodeDnsName(std::string_view reply, size_t& pos, size_t limit, std::string& name) {
  size_t at = pos;
  bool jumped = false;
  int pointers = 0;
  name.clear();
  for (;;) {
    // The limit binds only the bytes standing in place. After a jump the name continues elsewhere
    // in the message, so the whole reply is the bound.
    const size_t bound = jumped ? reply.size() : std::min(limit, reply.size());
    if (at >= bound) return false;
    const uint8_t len = static_cast<uint8_t>(reply[at]);
    if (len == 0) {
      if (!jumped) pos = at + 1;
      return true;
    }
    // Two high bits set mark a pointer whose other 14 bits are an offset from the start of the
    // message: 0xC0 0x0C leads to 12, the name just behind the header.
    if ((len & 0xC0) == 0xC0) {
      if (at + 1 >= bound || ++pointers > kMaxPointers) return false;
      const size_t target = Be16(reply, at) & 0x3FFF;
      // Going backwards does not rule out a loop by itself, as labels read after the jump can run
      // up to the same pointer again; the count of pointers ends that.
      if (target >= at) return false;
      // The first pointer ends the name's own bytes, so the caller goes on behind it, however many
      // jumps follow.
      if (!jumped) pos = at + 2;
      jumped = true;
      at = target;
      continue;
    }
    if (len > 63 || at + 1 + len > bound || name.size() + len + 1 > kMaxName) return false;
    if (!name.empty()) name += '.';
    name.append(reply.substr(at + 1, len));
    at += 1 + len;
  }
}

using Records = std::vector<std::pair<uint16_t, std::string>>;  // preference, name

// Reads `count` records from `pos`, keeping the names of those of class IN and `type`.
bool ReadRecords(std::string_view reply, int count, size_t& pos, int type, Records& out) {
  for (int i = 0; i < count; ++i) {
    std::string owner;
    // Ten fixed bytes follow the owner name: type, class, time to live and, at offset 8, the
    // length of the data.
    if (!DecodeDnsName(reply, pos, reply.size(), owner) || pos + 10 > reply.size()) return false;
    const size_t data = pos + 10;
    const size_t end = data + Be16(reply, pos + 8);
    if (end > reply.size()) return false;
    if (Be16(reply, pos) == type && Be16(reply, pos + 2) == kClassIn) {
      const bool mx = type == kDnsTypeMx;
      // An MX record puts its two-byte preference before the name. Data shorter than that makes
      // `at` pass `end` and is refused below.
      size_t at = mx ? data + 2 : data;
      std::string name;
      if (at > end || !DecodeDnsName(reply, at, end, name)) return false;
      out.emplace_back(mx ? Be16(reply, data) : 0, std::move(name));
    }
    // Taken from the stated length and not from where the name ended, so records of other types
    // are stepped over too.
    pos = end;
  }
  return true;
}

std::vector<std::string> Names(Records records) {
  // Stable, so equal preferences keep the server's order; NS records all carry 0 and are not
  // reordered.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& r : records) names.push_back(std::move(r.second));
  return names;
}

// The header and the question section say that this replies to `asked`.
bool AnswersQuestion(std::string_view reply, const DnsQuestion& asked, size_t& pos) {
  // Reads header bytes without a check of its own; ParseDnsReply has made sure there are twelve.
  const bool is_reply = (static_cast<uint8_t>(reply[2]) & 0x80) != 0;
  if (Be16(reply, 0) != asked.id || !is_reply || Be16(reply, 4) != 1) return false;
  std::string name;
  pos = 12;
  if (!DecodeDnsName(reply, pos, reply.size(), name) || pos + 4 > reply.size()) return false;
  const bool same = SameName(name, asked.name) && Be16(reply, pos) == asked.type &&
                    Be16(reply, pos + 2) == kClassIn;
  pos += 4;
  return same;
}

}  // namespace

std::string EncodeDnsQuery(const DnsQuestion& question) {
  const std::string_view name = question.name;
  // Twelve header bytes: identifier, flags, a question count of 1 and three record counts of 0.
  std::string q = {static_cast<char>(question.id >> 8),
                   static_cast<char>(question.id & 0xFF),
                   '\1',
                   '\0',
                   '\0',
                   '\1',
                   '\0',
                   '\0',
                   '\0',
                   '\0',
                   '\0',
                   '\0'};
  size_t start = 0;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const size_t len = dot - start;
    // Refuses "a..b" and ".a", while one final dot passes because the loop ends before an empty
    // last label.
    if (len == 0 || len > 63) return {};
    q.push_back(static_cast<char>(len));
    q.append(name.substr(start, len));
    start = dot + 1;
  }
  // Labels and their length bytes may take 254, which with the closing zero makes 255.
  // "example.org" takes 1 + 7 + 1 + 3 = 12.
  if (name.empty() || q.size() - 12 > 254) return {};
  q.push_back('\0');
  q += {static_cast<char>(question.type >> 8), static_cast<char>(question.type & 0xFF), '\0', '\1'};
  return q;
}

DnsAnswer ParseDnsReply(std::string_view reply, const DnsQuestion& asked) {
  DnsAnswer out;
  size_t pos = 0;
  if (reply.size() < 12 || reply.size() > kMaxDnsReply || !AnswersQuestion(reply, asked, pos)) {
    return out;
  }
  out.ours = true;
  // The low four bits are the response code. With `ours` set and `ok` not, the caller can tell a
  // server's refusal from a stray datagram.
  if ((reply[3] & 0x0F) != 0) return out;
  Records answers, authorities;
  if (!ReadRecords(reply, Be16(reply, 6), pos, asked.type, answers)) return out;
  if (asked.type == kDnsTypeNs &&
      !ReadRecords(reply, Be16(reply, 8), pos, kDnsTypeNs, authorities)) {
    return out;
  }
  // Filled only after the sections were read whole, so a damaged reply yields no partial lists.
  out.answers = Names(std::move(answers));
  out.authorities = Names(std::move(authorities));
  out.ok = true;
  return out;
}

}  // namespace vt::crash
