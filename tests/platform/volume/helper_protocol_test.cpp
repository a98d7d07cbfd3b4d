/*
 * Checks the helper's record format twice over: first as plain byte strings through EncodeRecord
 * and DecodeRecord, then as datagrams between two connected sockets through SendRecord, SendHello
 * and ReceiveRecord. A record is one datagram, so a refused one is used up whole and the next can
 * still be read. The tests on stray descriptors rest on the kernel giving out the lowest free
 * number. They would mislead if another thread opened or closed files between taking that number
 * and checking it.
 */
#include "platform/volume/helper_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fd_passing.h"

namespace vt::volume {
namespace {

// Two connected ends; the tests send on `a` and receive on `b`. SOCK_SEQPACKET keeps message
// boundaries, which a stream socket would not, and still reports the close of the other end.
struct Pair {
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    a = base::Fd(fds[0]);
    b = base::Fd(fds[1]);
  }
  base::Fd a{-1}, b{-1};
};

// F_GETFD changes nothing and fails for a number that names no open descriptor, so a closed number
// can be probed without harm.
bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) >= 0;
}

TEST(HelperProtocol, RecordsReadBackAsTheyWereWritten) {
  // The values sit at the edges: a text of exactly kMaxRecordText bytes, bytes that are not UTF-8,
  // and numbers such as UINT64_MAX and 1 << 40 that would lose bits if a field were narrowed to
  // 32.
  const std::vector<HelperRecord> records = {
      {HelperKind::kOpen, 0, {"/dev/sdb1", "", ""}},
      {HelperKind::kListEnd, 0, {}},
      {HelperKind::kChange, 5, {"/media/usb", "Photos/2024", "\xff\xfe odd name"}},
      {HelperKind::kOverflow, 0, {"/media/usb", "", ""}},
      {HelperKind::kRefused, 0, {std::string(kMaxRecordText, 'x'), "", ""}},
      {HelperKind::kHello, kHelperProtocolVersion, {}},
      {HelperKind::kVolume, 2, {"/dev/loop3", "FAT32", ""}, 1048576, 0xfffffffffffffe00},
      {HelperKind::kOpen, 0, {"/dev/loop3", "", ""}, 1048576, 0},
      {HelperKind::kRead, 0, {}, UINT64_MAX, 4096},
      {HelperKind::kWindow, 4194304, {"NTFS", "My label", ""}, 0, 1ULL << 40},
      {HelperKind::kReadDone, 5, {}, 0, 12},
      {HelperKind::kServed, 0, {"/dev/loop3", "", ""}, 512, 1024},
      {HelperKind::kBusy, 0, {}},
  };
  for (const HelperRecord& r : records) {
    std::optional<HelperRecord> back = DecodeRecord(EncodeRecord(r));
    ASSERT_TRUE(back) << static_cast<int>(r.kind);
    EXPECT_EQ(*back, r);
  }
}

TEST(HelperProtocol, TextsThatCannotTravelAreNotEncoded) {
  EXPECT_EQ(EncodeRecord({HelperKind::kOpen, 0, {std::string(kMaxRecordText + 1, 'x'), "", ""}}),
            "");
  // The explicit length 8 keeps the NUL and the `b` after it. Built from the literal alone, the
  // string would stop at "/dev/a" and be a valid text.
  EXPECT_EQ(EncodeRecord({HelperKind::kOpen, 0, {std::string("/dev/a\0b", 8), "", ""}}), "");
}

TEST(HelperProtocol, MalformedBytesAreRefusedWhole) {
  const std::string good = EncodeRecord({HelperKind::kChange, 1, {"/m", "f", "n"}});
  // Copies the good record and changes one byte, so each such case has a single cause of refusal.
  auto with = [&](size_t at, char byte) {
    std::string s = good;
    s[at] = byte;
    return s;
  };
  // The offsets follow the record's layout: kind at 0, padding at 2, texts after a 24-byte header,
  // with the first text's length in bytes 24 to 27. A 100 in byte 24 claims more than the record
  // holds.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 24)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing byte", good + "x"},
      {"unknown kind", with(0, 99)},
      {"padding set", with(2, 1)},
      {"length past the end", with(24, 100)},
      {"length beyond the limit", with(27, 0x7f)},
      {"NUL inside a text", with(good.size() - 1, '\0')},
      {"oversized", std::string(kMaxRecordSize + 1, '\0')},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeRecord(c.bytes)) << c.what;
}

TEST(HelperProtocol, AServedWindowArrivesWithItsDescriptor) {
  Pair p;
  base::Fd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(SendRecord(p.a.get(), {HelperKind::kServed, 0, {"/dev/sdz", "", ""}}, file.get()));
  HelperRecord r;
  base::Fd fd(-1);
  ASSERT_EQ(ReceiveRecord(p.b.get(), r, fd), ReceiveStatus::kRecord);
  EXPECT_EQ(r.texts[0], "/dev/sdz");
  EXPECT_GE(fd.get(), 0);
  // Close-on-exec belongs to the receiver's own descriptor and does not travel with the message,
  // so the flag on `file` proves nothing here: the receiving side has to set it.
  EXPECT_EQ(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(HelperProtocol, WhatARecordMayNotCarryIsRefusedAndClosed) {
  Pair p;
  std::string big(kMaxRecordSize + 100, 'x');
  ASSERT_EQ(::send(p.a.get(), big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
  // A descriptor on a record that carries none.
  base::Fd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  std::string end = EncodeRecord({HelperKind::kListEnd, 0, {}});
  ASSERT_GT(base::SendWithFd(p.a.get(), end.data(), end.size(), file.get()), 0);
  HelperRecord r;
  base::Fd fd(-1);
  EXPECT_EQ(ReceiveRecord(p.b.get(), r, fd), ReceiveStatus::kRefused);
  // Taken after `file` is open and just before the receive. If 7 is the lowest free number, the
  // copy gets 7 and the close frees it, so a descriptor arriving next becomes 7 and IsOpen(7)
  // shows whether it was left open.
  int before = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  ::close(before);
  EXPECT_EQ(ReceiveRecord(p.b.get(), r, fd), ReceiveStatus::kRefused);
  EXPECT_EQ(fd.get(), -1);
  EXPECT_FALSE(IsOpen(before)) << "the stray descriptor was left open";
  // Both datagrams have been read by now, so the close shows as kClosed; data still queued would
  // be delivered first.
  p.a = base::Fd(-1);
  EXPECT_EQ(ReceiveRecord(p.b.get(), r, fd), ReceiveStatus::kClosed);
}

// An empty datagram reads as nothing at all; the descriptors it carries are closed all the same.
TEST(HelperProtocol, AnEmptyDatagramsDescriptorsAreClosed) {
  Pair p;
  base::Fd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  int probe = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  ::close(probe);  // the lowest free number: where the received descriptor would land
  // Zero is success here: it is the count of bytes sent. The receiver also reads zero bytes, as it
  // would at the end of the connection, yet must answer kRefused and not kClosed.
  ASSERT_EQ(base::SendWithFd(p.a.get(), "", 0, file.get()), 0);
  HelperRecord r;
  base::Fd fd(-1);
  EXPECT_EQ(ReceiveRecord(p.b.get(), r, fd), ReceiveStatus::kRefused);
  EXPECT_EQ(fd.get(), -1);
  EXPECT_FALSE(IsOpen(probe)) << "the empty datagram's descriptor was left open";
}

// The hello carries the sender's credentials, which the kernel checks; a record without them
// is refused where they are asked for.
TEST(HelperProtocol, TheHelloCarriesItsSendersCredentials) {
  Pair p;
  int on = 1;
  // The kernel hands credentials to a receiver that has asked for them, so this comes before the
  // hello is read.
  ASSERT_EQ(::setsockopt(p.b.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);
  ASSERT_TRUE(SendHello(p.a.get()));
  HelperRecord r;
  base::Fd fd(-1);
  ucred sender{};
  ASSERT_EQ(ReceiveRecord(p.b.get(), r, fd, &sender), ReceiveStatus::kRecord);
  EXPECT_EQ(r.kind, HelperKind::kHello);
  EXPECT_EQ(r.number, kHelperProtocolVersion);
  EXPECT_EQ(sender.uid, ::getuid());
  EXPECT_EQ(sender.pid, ::getpid());
  // Credentials that are not the sender's own are refused by the kernel for a user.
  if (::geteuid() != 0) {
    // The process and group are the true ones and the user is off by one, so the user id is what
    // the kernel objects to.
    ucred other{::getpid(), ::getuid() + 1, ::getgid()};
    std::string bytes = EncodeRecord({HelperKind::kHello, 1, {}});
    iovec io{bytes.data(), bytes.size()};
    // CMSG_FIRSTHDR treats this buffer as a cmsghdr, hence the alignment. CMSG_SPACE counts the
    // padding after the data, while cmsg_len below takes CMSG_LEN, which leaves it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_CREDENTIALS;
    c->cmsg_len = CMSG_LEN(sizeof(ucred));
    std::memcpy(CMSG_DATA(c), &other, sizeof other);
    EXPECT_LT(::sendmsg(p.a.get(), &msg, 0), 0);
  }
}

}  // namespace
}  // namespace vt::volume
