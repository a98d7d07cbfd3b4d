// The program's icon: every size the skin generator draws reaches the window layer, whole and
// premultiplied.
#include "app/program_icon.h"

#include <gtest/gtest.h>

#include "platform/win/headless/headless_backend.h"

namespace vt::app {
namespace {

TEST(ProgramIcon, EverySizeReachesTheWindowLayer) {
  win::HeadlessBackend& hb = win::HeadlessBackend::Install();
  InstallProgramIcon();
  const std::vector<gdi::Surface>& icon = hb.ProgramIcon();
  ASSERT_EQ(icon.size(), 6u);
  const int sizes[] = {16, 24, 32, 48, 64, 128};
  for (size_t i = 0; i < icon.size(); ++i) {
    const gdi::Surface& s = icon[i];
    EXPECT_EQ(s.Width(), sizes[i]);
    EXPECT_EQ(s.Height(), sizes[i]);
    // The rounded square leaves its corner clear; its edge is the opaque accent colour.
    EXPECT_EQ(s.Row(0)[0] >> 24, 0u);
    EXPECT_EQ(s.Row(s.Height() / 2)[0], 0xFF2F6FEBu) << sizes[i];
  }
}

TEST(ProgramIcon, NoPicturesGiveNoIcon) {
  struct Empty : classlib::TResourceSource {
    std::optional<std::string> Read(const std::string&) const override { return std::nullopt; }
  } empty;
  win::HeadlessBackend& hb = win::HeadlessBackend::Install();
  InstallProgramIcon(empty);
  EXPECT_TRUE(hb.ProgramIcon().empty());
}

}  // namespace
}  // namespace vt::app
