// The helper's forwarding of a change source's reads to the program.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <span>
#include <vector>

#include "base/fd.h"
#include "platform/volume/helper_protocol.h"
#include "platform/watch/notify_buffer.h"
#include "volume_helper/helper_watch.h"

namespace vt::volume {
namespace {

// A read of a change source becomes one record per entry, split into folder and name; a read
// whose entry runs past its end stops there.
TEST(HelperForwarding, EachEntryOfAReadBecomesAChangeRecord) {
  std::array<uint8_t, 512> buffer{};
  watch::NotifyWriter writer(buffer);
  writer.Add(watch::kAdded, u"top.txt");
  writer.Add(watch::kRenamedOldName, u"a/b/old");
  writer.Add(watch::kRenamedNewName, u"a/new");
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd helper(fds[0]), program(fds[1]);
  ASSERT_TRUE(ForwardEntries(helper.get(), "/media/usb", std::span(buffer).first(writer.Bytes())));
  // Cut inside the last entry's name: the entries before it still go.
  ASSERT_TRUE(ForwardEntries(helper.get(), "/m", std::span(buffer).first(writer.Bytes() - 6)));
  helper = base::Fd(-1);
  std::vector<HelperRecord> got;
  HelperRecord r;
  base::Fd fd(-1);
  while (ReceiveRecord(program.get(), r, fd) == ReceiveStatus::kRecord) got.push_back(r);
  const std::vector<HelperRecord> expected = {
      {HelperKind::kChange, watch::kAdded, {"/media/usb", "", "top.txt"}},
      {HelperKind::kChange, watch::kRenamedOldName, {"/media/usb", "a/b", "old"}},
      {HelperKind::kChange, watch::kRenamedNewName, {"/media/usb", "a", "new"}},
      {HelperKind::kChange, watch::kAdded, {"/m", "", "top.txt"}},
      {HelperKind::kChange, watch::kRenamedOldName, {"/m", "a/b", "old"}},
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vt::volume
