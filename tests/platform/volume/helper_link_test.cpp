// The program's side of the helper's listing.
#include "platform/volume/helper_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

#include "base/fd.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {
namespace {

TEST(HelperLink, KeepsTheVolumesOfDeviceNodesOnly) {
  ClearGivenVolumes();
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd helper(fds[0]), program(fds[1]);
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kHello, kHelperProtocolVersion, {}}));
  ASSERT_TRUE(
      SendRecord(helper.get(), {HelperKind::kVolume, 1, {"/dev/vtx1", "NTFS", ""}, 0, 4096}));
  ASSERT_TRUE(
      SendRecord(helper.get(), {HelperKind::kVolume, 0, {"/home/u/x.img", "NTFS", ""}, 0, 4096}));
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kListEnd, 0, {}}));
  HelperListing listing = ReceiveHelperListing(program.get());
  EXPECT_TRUE(listing.complete());
  EXPECT_EQ(listing.given, 1);
  std::vector<GivenVolume> given = GivenVolumes();
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0], (GivenVolume{"/dev/vtx1", 1, 0, 4096, "NTFS"}));

  // A helper that ends (refused, broken) before its listing's end.
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kHello, kHelperProtocolVersion, {}}));
  helper = base::Fd(-1);
  EXPECT_EQ(ReceiveHelperListing(program.get()).status, HelperStatus::kBroken);
  ClearGivenVolumes();
}

}  // namespace
}  // namespace vt::volume
