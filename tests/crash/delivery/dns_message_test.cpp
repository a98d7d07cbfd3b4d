/*
 * Checks the DNS query encoder and the reply parser on messages put together byte by byte. The
 * parser gives two verdicts: `ours` says whether a message answers the question asked, and `ok`
 * whether it could also be read without an error. Reply starts out as a valid answer to kAsked,
 * and the cases change one part of it at a time.
 */
#include "crash/delivery/dns_message.h"

#include <gtest/gtest.h>

namespace vt::crash {
namespace {

using namespace std::string_literals;

// DNS numbers go high byte first, so 0x1234 becomes 12 34.
std::string Be16(uint16_t v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// One record of class IN; its owner is the question's name.
std::string Record(uint16_t type, const std::string& data) {
  // The bytes c0 0c point to offset 12, right after the fixed header, where the question's name
  // starts. The four bytes after the class are a lifetime of 3600 seconds. The s suffix keeps the
  // zero bytes, which would end a plain literal.
  return "\xc0\x0c"s + Be16(type) + Be16(1) + "\x00\x00\x0e\x10"s + Be16(uint16_t(data.size())) +
         data;
}
std::string Mx(uint16_t preference, const std::string& name) {
  return Record(kDnsTypeMx, Be16(preference) + name);
}

const DnsQuestion kAsked{0x1234, "example.org", kDnsTypeMx};
// Each label follows its length, and a zero ends the name. The literal is split after \x07 because
// the "e" of "example" would be read as another hex digit.
const std::string kQuestion = "\x07"s + "example\x03org\x00"s;

struct Reply {
  explicit Reply(std::vector<std::string> records = {}) : answers(std::move(records)) {}
  std::vector<std::string> answers;
  uint16_t id = 0x1234;
  std::string flags = "\x81\x80"s;  // a reply, recursion desired and available, code 0
  std::string question = kQuestion + Be16(kDnsTypeMx) + Be16(1);
  std::string trailer;

  // The header counts one question and the answers given. The trailer is not counted, so it lies
  // outside the records.
  std::string Bytes() const {
    std::string r =
        Be16(id) + flags + Be16(1) + Be16(uint16_t(answers.size())) + Be16(0) + Be16(0) + question;
    for (const auto& a : answers) r += a;
    return r + trailer;
  }
};

TEST(DnsMessage, QueryCarriesItsIdentifier) {
  EXPECT_EQ(EncodeDnsQuery({0xBEEF, "mail.example.org", kDnsTypeMx}),
            "\xbe\xef\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x04mail\x07"
            "example\x03org\x00\x00\x0f\x00\x01"s);
  // An empty name, empty labels and a label of 64 bytes, one over the limit of 63, can't be
  // encoded and give an empty query.
  for (const std::string& bad : {""s, "a..b"s, ".a"s, std::string(64, 'x') + ".org"}) {
    EXPECT_EQ(EncodeDnsQuery({1, bad, kDnsTypeMx}), "") << bad;
  }
}

TEST(DnsMessage, RepliesAreCheckedAndReadWithinTheirRecords) {
  // The answer's data starts at 0x29 and its name at 0x2b.
  const std::string mail = "\x04mail\xc0\x0c"s;
  // The record ends after "mail". A reader that ignored the record's length would go on into the
  // trailer and wrongly get mail.example.org.
  Reply cut_name{{Record(kDnsTypeMx, Be16(10) + "\x04mail"s)}};
  cut_name.trailer = "\xc0\x0c"s;  // the name goes on past its record
  Reply wrong_id{{Mx(10, mail)}};
  wrong_id.id = 0x1235;
  Reply question_not_answer{{Mx(10, mail)}};
  question_not_answer.flags = "\x01\x00"s;
  Reply other_name{{Mx(10, mail)}};
  other_name.question =
      "\x04"
      "evil\x03org\x00"s +
      Be16(kDnsTypeMx) + Be16(1);
  Reply other_type{{Mx(10, mail)}};
  other_type.question = kQuestion + Be16(kDnsTypeNs) + Be16(1);
  // Names compare without regard to case, but the answer's pointer leads into this question, so
  // the result takes its spelling.
  Reply upper_case{{Mx(10, mail)}};
  upper_case.question = "\x07"s + "EXAMPLE\x03Org\x00"s + Be16(kDnsTypeMx) + Be16(1);
  Reply error_code{{}};
  error_code.flags = "\x81\x83"s;
  Reply oversized{{Mx(10, mail)}};
  // The message is 50 bytes without the trailer and 650 with it, above the classic 512-byte limit
  // for DNS over UDP.
  oversized.trailer = std::string(600, '\0');

  // Equal preferences keep their order in the message, so mb stays before mc. In "pointer
  // forwards" the pointer at 0x2b leads to 0x2d, which leads back, so following it blindly would
  // never end. The cut at 40 bytes falls inside the record's length field, as the data would start
  // at 41.
  struct Case {
    const char* what;
    std::string reply;
    bool ours, ok;
    std::vector<std::string> answers;
  } cases[] = {
      {"compressed exchange", Reply{{Mx(10, mail)}}.Bytes(), true, true, {"mail.example.org"}},
      {"plain exchange", Reply{{Mx(10, "\x02mx\x03net\x00"s)}}.Bytes(), true, true, {"mx.net"}},
      {"lowest preference first",
       Reply{{Mx(20, "\x02mb\xc0\x0c"s), Mx(10, "\x02ma\xc0\x0c"s), Mx(20, "\x02mc\xc0\x0c"s)}}
           .Bytes(),
       true,
       true,
       {"ma.example.org", "mb.example.org", "mc.example.org"}},
      {"alias first",
       Reply{{Record(5, "\x03www\xc0\x0c"s), Mx(10, mail)}}.Bytes(),
       true,
       true,
       {"mail.example.org"}},
      {"question in other case", upper_case.Bytes(), true, true, {"mail.EXAMPLE.Org"}},
      {"wrong identifier", wrong_id.Bytes(), false, false, {}},
      {"a question, not a reply", question_not_answer.Bytes(), false, false, {}},
      {"another name asked", other_name.Bytes(), false, false, {}},
      {"another type asked", other_type.Bytes(), false, false, {}},
      {"error code", error_code.Bytes(), true, false, {}},
      {"name past its record", cut_name.Bytes(), true, false, {}},
      {"pointer to itself", Reply{{Mx(10, "\xc0\x2b"s)}}.Bytes(), true, false, {}},
      {"pointer forwards", Reply{{Mx(10, "\xc0\x2d\xc0\x2b"s)}}.Bytes(), true, false, {}},
      {"label past the end", Reply{{Mx(10, "\x3fmail"s)}}.Bytes(), true, false, {}},
      {"cut in the answer", Reply{{Mx(10, mail)}}.Bytes().substr(0, 40), true, false, {}},
      {"longer than a reply may be", oversized.Bytes(), false, false, {}},
      {"too short", "\x12\x34\x81"s, false, false, {}},
  };
  for (const auto& c : cases) {
    const DnsAnswer got = ParseDnsReply(c.reply, kAsked);
    EXPECT_EQ(got.ours, c.ours) << c.what;
    EXPECT_EQ(got.ok, c.ok) << c.what;
    EXPECT_EQ(got.answers, c.answers) << c.what;
  }
}

TEST(DnsMessage, NameServersComeFromTheAuthoritySection) {
  const DnsQuestion asked{7, "example.org", kDnsTypeNs};
  // The counts are one question, no answers and two authority records, so both records below
  // belong to the authority section.
  std::string r = Be16(7) + "\x81\x80"s + Be16(1) + Be16(0) + Be16(2) + Be16(0) + kQuestion +
                  Be16(kDnsTypeNs) + Be16(1);
  r += Record(6, "\xc0\x0c\xc0\x0c"s + std::string(20, '\0'));  // the zone's SOA is passed over
  r += Record(kDnsTypeNs, "\x03ns1\xc0\x0c"s);
  const DnsAnswer got = ParseDnsReply(r, asked);
  // A reply without answers is still a good one here, and the server's compressed name is written
  // out in full.
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.authorities, std::vector<std::string>{"ns1.example.org"});
}

}  // namespace
}  // namespace vt::crash
