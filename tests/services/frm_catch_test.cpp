// The picker's window on the headless window system: what it shows, and how it ends.
#include "services/frm_catch.h"

#include <gtest/gtest.h>

#include "base/dispatcher.h"
#include "platform/gdi/system.h"
#include "platform/win/headless/headless_backend.h"
#include "support/fixed_text_environment.h"

namespace vt::services {
namespace {

using namespace win;

// Each pixel carries its own position: x in red, y in green, and a fixed 200 in blue. Pixel (10,
// 20) is therefore 0xFF0A14C8, and a test can tell from one colour which part of the screen it
// sees.
gdi::Surface Screen(const gdi::Rect& area) {
  gdi::Surface s(area.Width(), area.Height());
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, 0xFF000000u | x << 16 | y << 8 | 200);
  }
  return s;
}

class FrmCatchTest : public ::testing::Test {
 protected:
  // The backend and the display sizes must be in place before the form makes its window. Ownership
  // of the backend moves to the window system, so a plain pointer is taken first.
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>(RECT{0, 0, 64, 48}, RECT{0, 0, 64, 40});
    hb_ = backend.get();
    gdi::SetDisplayInfo({{0, 0, 64, 48}, {0, 0, 64, 40}});
    InstallBackend(std::move(backend));
    form_ = std::make_unique<TFrmCatch>([this](const gdi::Rect& area) {
      ++grabs_;
      return Screen(area);
    });
    form_->Show();
    hb_->AdvanceTime(20);
  }
  // The form goes first because its window belongs to the window system that is shut down next;
  // hb_ must not be used after that.
  void TearDown() override {
    form_.reset();
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
    gdi::SetDisplayInfo({});
  }
  uint32_t Shown(int x, int y) { return hb_->Native(form_->Handle())->image.Pixel(x, y); }

  HeadlessBackend* hb_ = nullptr;
  std::unique_ptr<TFrmCatch> form_;
  int grabs_ = 0;
};

TEST_F(FrmCatchTest, ShowsTheFrozenScreenOverTheWholeScreen) {
  EXPECT_EQ(grabs_, 1);
  const HeadlessBackend::NativeWindow* w = hb_->Native(form_->Handle());
  ASSERT_TRUE(w->visible);
  EXPECT_TRUE(w->topmost);
  // The window covers all 48 rows, not just the 40 of the work area.
  EXPECT_EQ(w->bounds, (RECT{0, 0, 64, 48}));
  EXPECT_EQ(Shown(10, 20), 0xFF0A14C8u);
  hb_->MoveMouse(2, 2);
  EXPECT_EQ(hb_->CursorShown(), IDC_CROSS);
}

TEST_F(FrmCatchTest, ADragShowsTheSelectionAndTheReleasePicksIt) {
  hb_->MoveMouse(5, 6);
  hb_->Press(0);
  hb_->MoveMouse(20, 15);
  EXPECT_EQ(Shown(20, 15), 0xFFF8F8F8u);
  // The point lies inside the selection dragged from (5, 6), where the picture is tinted to about
  // nine tenths: 11, 8 and 200 become 10, 7 and 180. The corner checked above shows the outline
  // colour instead.
  EXPECT_EQ(Shown(11, 8), 0xFF0A07B4u);
  // Uncovered, the window paints the same picture again.
  const int presents = hb_->Native(form_->Handle())->presents;
  InvalidateRect(form_->Handle(), nullptr, TRUE);
  UpdateWindow(form_->Handle());
  EXPECT_GT(hb_->Native(form_->Handle())->presents, presents);
  EXPECT_EQ(Shown(11, 8), 0xFF0A07B4u);
  hb_->Release(0);
  EXPECT_EQ(form_->ModalResult(), kCatchOk);
  EXPECT_FALSE(form_->Png().empty());
  EXPECT_EQ(Shown(11, 8), 0xFF0B08C8u);  // outline and tint gone
}

// Press and release at one point select no area, so the result stays 0 and the user can try again.
TEST_F(FrmCatchTest, AClickLeavesItOpen) {
  hb_->Click(30, 30);
  EXPECT_EQ(form_->ModalResult(), 0);
}

TEST_F(FrmCatchTest, EscapeCancels) {
  hb_->KeyDown(VK_ESCAPE);
  EXPECT_EQ(form_->ModalResult(), kCatchCancel);
}

TEST_F(FrmCatchTest, TheRightButtonCancelsOnRelease) {
  hb_->MoveMouse(3, 3);
  hb_->Press(1);
  EXPECT_EQ(form_->ModalResult(), 0);
  hb_->Release(1);
  EXPECT_EQ(form_->ModalResult(), kCatchCancel);
}

}  // namespace
}  // namespace vt::services
