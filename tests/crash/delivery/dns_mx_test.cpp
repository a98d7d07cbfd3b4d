/*
 * Checks how mail servers are found through DNS, with reply packets built by hand and a server
 * thread on the loopback interface. One test reads name servers from a temporary file in
 * resolv.conf form. The other passes a mail address to FindMailServer while the thread collects
 * each query, sends forged replies and then the true one. The thread writes the question bytes to
 * a string that the test reads after joining it.
 */
#include "crash/delivery/dns_mx.h"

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

// The reply to `query`: its header and question with the answer flag, `code` and the answers.
std::string ReplyTo(const std::string& query, char code, const std::vector<std::string>& answers) {
  // Copying the query keeps its identifier and question, which a resolver matches on. Bit 0x80 of
  // byte 2 marks a response, byte 3 carries the result code and byte 7 is the low half of the
  // answer count.
  std::string r = query;
  r[2] = static_cast<char>(r[2] | 0x80);
  r[3] = code;
  r[7] = static_cast<char>(answers.size());
  for (const auto& a : answers) r += a;
  return r;
}

std::string MxRecord(const std::string& name) {
  // The record starts with a pointer to offset 12, where the question's name stands, then type 15
  // (MX), class 1 and a lifetime of 0x0e10 = 3600 seconds. The data length counts two preference
  // bytes plus the name, so 18 bytes of "mail.example.org" give 20.
  return "\xc0\x0c\x00\x0f\x00\x01\x00\x00\x0e\x10"s + '\0' + static_cast<char>(name.size() + 2) +
         "\x00\x0a"s + name;
}

TEST(DnsMx, ServersFromResolvConf) {
  const std::string path = ::testing::TempDir() + "resolv_test.conf";
  std::ofstream(path)
      << "# comment\nnameserver 10.0.0.1\nnameserver ::1\nsearch lan\nnameserver 192.168.1.1\n";
  const auto servers = GetDnsServers(path);
  // Two of the three nameserver lines count, since the IPv6 one is passed over; file order is
  // kept.
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].address, "10.0.0.1");
  EXPECT_EQ(servers[1].address, "192.168.1.1");
  std::remove(path.c_str());
}

int LoopbackUdp(sockaddr_in& addr) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  // Binding to port 0 lets the kernel choose a free port, and this call reads it back in network
  // byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return fd;
}

// The server answers "a.sub.example.org" with an error and "sub.example.org" with its
// exchanger; before each true answer come a forged one from another port and one with another
// identifier, which name another exchanger and must be passed over.
TEST(DnsMx, AskedOfALocalServer) {
  sockaddr_in addr{}, forger_addr{};
  const int fd = LoopbackUdp(addr);
  const int forger = LoopbackUdp(forger_addr);
  // The literals are split because a hex escape swallows following hex digits: "\x04e" would be
  // read as one escape. The s suffix keeps the closing zero byte.
  const std::string evil = MxRecord(
      "\x04"
      "evil\x07"
      "example\x03org\x00"s);
  std::string asked;
  std::thread server([&] {
    for (int i = 0; i < 2; ++i) {
      pollfd p{fd, POLLIN, 0};
      // The ten-second limit lets the thread end, and the join return, if a query does not come.
      if (poll(&p, 1, 10000) <= 0) return;
      char buf[512];
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      const ssize_t n =
          recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      const std::string query(buf, static_cast<size_t>(n));
      // Skipping the 12 header bytes leaves out the identifier, so the recorded text can be
      // compared with fixed bytes.
      asked += query.substr(12) + "|";
      auto send_to = [&](int from_fd, const std::string& reply) {
        sendto(from_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
               from_len);
      };
      send_to(forger, ReplyTo(query, 0, {evil}));
      std::string other_id = ReplyTo(query, 0, {evil});
      other_id[1] = static_cast<char>(other_id[1] ^ 1);
      send_to(fd, other_id);
      const bool first = query.find(
                             "\x01"
                             "a\x03sub") != std::string::npos;
      // Code 3 means the name does not exist, which should send the search on to the parent
      // domain.
      send_to(fd, first ? ReplyTo(query, 3, {})
                        : ReplyTo(query, 0,
                                  {MxRecord("\x04mail\x07"
                                            "example\x03org\x00"s)}));
    }
  });
  const std::vector<DnsServer> servers = {{"127.0.0.1", ntohs(addr.sin_port)}};
  EXPECT_EQ(FindMailServer("Ann <ann@a.sub.example.org>", servers), "mail.example.org");
  // The join must come before the sockets are closed and the recorded questions are read.
  server.join();
  close(fd);
  close(forger);
  EXPECT_EQ(asked,
            "\x01"
            "a\x03sub\x07"
            "example\x03org\x00\x00\x0f\x00\x01|\x03sub\x07"
            "example\x03org\x00\x00\x0f\x00\x01|"s);
}

}  // namespace
}  // namespace vt::crash
