/*
 * Checks the search for the mail server of an address by DNS, at the level of bytes.
 * EncodeDnsQuery builds the question, ParseDnsReply reads the exchanger from an answer, and
 * GetDnsServers takes the servers to ask from a resolv.conf text. FindMailServer joins these
 * steps, and the last test runs it against a UDP socket on the loopback address, where a thread
 * plays the server.
 */
#include "crash/ui/dns_mx.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace vt::crash {
namespace {

using namespace std::string_literals;

// A reply to the MX query for "example.org" whose answer names "mail" + pointer to the question.
std::string MxReply(const std::string& exchange_name) {
  // The s suffix keeps the zero bytes, at which a plain literal would end. The \x07 below stands
  // apart from "example" because the escape would otherwise take in the e as a hex digit.
  std::string r = "\x00\x01\x81\x80\x00\x01\x00\x01\x00\x00\x00\x00"s;
  r += "\x07"
       "example\x03org\x00"s +
       "\x00\x0f\x00\x01"s;
  r += "\xc0\x0c"s + "\x00\x0f\x00\x01"s + "\x00\x00\x0e\x10"s;
  // The preference 10 comes before the name and counts in the length. With the 12 byte header, the
  // question and the answer's fixed fields, the name starts at offset 43, or 0x2b, which the
  // pointer cases rely on.
  const std::string data = "\x00\x0a"s + exchange_name;
  r += static_cast<char>(data.size() >> 8);
  r += static_cast<char>(data.size() & 0xff);
  return r + data;
}

TEST(DnsMx, QueryEncoding) {
  EXPECT_EQ(EncodeDnsQuery("mail.example.org", kDnsTypeMx),
            "\x00\x01\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x04mail\x07"
            "example\x03org\x00\x00\x0f\x00\x01"s);
  // A label must have 1 to 63 bytes, so an empty name, an empty label and one of 64 give an empty
  // query.
  for (const std::string& bad : {""s, "a..b"s, ".a"s, std::string(64, 'x') + ".org"}) {
    EXPECT_EQ(EncodeDnsQuery(bad, kDnsTypeMx), "") << bad;
  }
}

TEST(DnsMx, RepliesFromBytes) {
  struct Case {
    const char* what;
    std::string reply;
    bool ok;
    std::string first;
  } cases[] = {
      {"compressed exchange", MxReply("\x04mail\xc0\x0c"s), true, "mail.example.org"},
      {"plain exchange", MxReply("\x02mx\x03net\x00"s), true, "mx.net"},
      {"pointer to itself", MxReply("\xc0\x2b"s), false, ""},
      {"cut in the answer", MxReply("\x04mail\xc0\x0c"s).substr(0, 40), false, ""},
      {"label past the end", MxReply("\x3fmail"s), false, ""},
      {"error code", "\x00\x01\x81\x83\x00\x00\x00\x00\x00\x00\x00\x00"s, false, ""},
      {"too short", "\x00\x01\x81"s, false, ""},
  };
  for (const auto& c : cases) {
    const DnsAnswer got = ParseDnsReply(c.reply, kDnsTypeMx);
    EXPECT_EQ(got.ok, c.ok) << c.what;
    EXPECT_EQ(got.answers.empty() ? "" : got.answers.front(), c.first) << c.what;
  }
  // Two pointers that lead to each other.
  std::string loop = MxReply("\xc0\x2d\xc0\x2b"s);
  EXPECT_FALSE(ParseDnsReply(loop, kDnsTypeMx).ok);
}

TEST(DnsMx, ServersFromResolvConf) {
  const std::string path = ::testing::TempDir() + "resolv_test.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read. The IPv6 entry is skipped.
  std::ofstream(path)
      << "# comment\nnameserver 10.0.0.1\nnameserver ::1\nsearch lan\nnameserver 192.168.1.1\n";
  const auto servers = GetDnsServers(path);
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].address, "10.0.0.1");
  EXPECT_EQ(servers[1].address, "192.168.1.1");
  std::remove(path.c_str());
}

TEST(DnsMx, AskedOfALocalServer) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0, so the system picks a free one; getsockname then tells which.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string asked;
  std::thread server([&] {
    // Answers "a.sub.example.org" with an error, "sub.example.org" with its exchanger.
    for (int i = 0; i < 2; ++i) {
      pollfd p{fd, POLLIN, 0};
      // The time limit lets the thread end, and the join below return, when fewer than two queries
      // arrive.
      if (poll(&p, 1, 10000) <= 0) return;
      char buf[512];
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      const ssize_t n =
          recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      const std::string query(buf, static_cast<size_t>(n));
      asked += query.substr(12) + "|";
      const std::string reply = query.find(
                                    "\x01"
                                    "a\x03sub") != std::string::npos
                                    ? "\x00\x01\x81\x83\x00\x00\x00\x00\x00\x00\x00\x00"s
                                    : MxReply("\x04mail\xc0\x0c"s);
      sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
    }
  });
  const std::vector<DnsServer> servers = {{"127.0.0.1", ntohs(addr.sin_port)}};
  // The domain is cut from between the angle brackets, and after the error its first label is
  // dropped for the second query.
  EXPECT_EQ(FindMailServer("Ann <ann@a.sub.example.org>", servers), "mail.example.org");
  // The join must precede the check of asked, which the thread writes without a lock.
  server.join();
  close(fd);
  EXPECT_EQ(asked,
            "\x01"
            "a\x03sub\x07"
            "example\x03org\x00\x00\x0f\x00\x01|\x03sub\x07"
            "example\x03org\x00\x00\x0f\x00\x01|"s);
}

}  // namespace
}  // namespace vt::crash
