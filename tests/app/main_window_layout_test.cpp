// The main window's layout on the headless window system: after every change of its size
// (maximise, restore, a drag of its corner, a size set by the window manager) each control
// stands where the form's anchors put it, the window keeps its minimum size, and a maximised
// window shows neither its shadow nor rounded corners.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/language.h"
#include "app/main_window.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"
#include "recording_services.h"

namespace vt::app {
namespace {

namespace fs = std::filesystem;
using classlib::TRect;

// The screen of the headless backend: 1920 x 1080 with a work area 1040 high.
constexpr int kWorkWidth = 1920, kWorkHeight = 1040;
constexpr int kShadow = 8;  // the direct form's AlphaWidth

// Where the controls stand in a window `dx` wider and `dy` higher than the form's 821 x 526.
struct Layout {
  TRect keyword, drive, search, work, list, info, status, feedback, email;
};

Layout Expected(int dx, int dy) {
  return {
      {52, 51, 457 + dx, 77},                    // keyword box: stretches across
      {465 + dx, 51, 697 + dx, 77},              // drive box: keeps to the right
      {705 + dx, 51, 805 + dx, 77},              // Search
      {16, 86, 805 + dx, 488 + dy},              // the list's panel: stretches both ways
      {0, 0, 789 + dx, 402 + dy},                // the list fills its panel
      {16, 492 + dy, 805 + dx, 516 + dy},        // the status panel: at the bottom, across
      {20, 496 + dy, 359 + dx, 514 + dy},        // the status line, up to the links
      {363 + dx, 492 + dy, 538 + dx, 518 + dy},  // the first link, as wide as its caption
      {786 + dx, 492 + dy, 807 + dx, 518 + dy},  // the last link
  };
}

class MainWindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb_ = &win::HeadlessBackend::Install();
    app_ = std::make_unique<classlib::TApplication>();
    RegisterMainWindowClasses();
    const char* source = std::getenv("VT_SOURCE_DIR");
    fs::path languages = fs::path(source ? source : VT_SOURCE_DIR_FALLBACK) / "resources/Languages";
    fs::create_directories(dir_.Path("Languages"));
    fs::copy_file(languages / "English.ini", dir_.Path("Languages/English.ini"));
    TMainWindowEnv env;
    env.Services = &services_;
    env.ProgramFolder = dir_.UPath("");
    env.CreateDiskObjects = [](base::StringList&) {};
    env.EndProcess = [] {};
    w_ = app_->CreateForm<TFrmRSMain>(std::move(env));
    w_->Show();
    app_->ProcessMessages();
  }
  void TearDown() override {
    w_->Free();
    app_.reset();
    SetLanguageFilePath(u"");
  }

  void ExpectLayout(int dx, int dy) {
    const Layout e = Expected(dx, dy);
    EXPECT_EQ(w_->cbbkeyword->BoundsRect(), e.keyword);
    EXPECT_EQ(w_->cbbDrive->BoundsRect(), e.drive);
    EXPECT_EQ(w_->btnsearch->BoundsRect(), e.search);
    EXPECT_EQ(w_->pnlwork->BoundsRect(), e.work);
    EXPECT_EQ(w_->lstFile->BoundsRect(), e.list);
    EXPECT_EQ(w_->pnlinfo->BoundsRect(), e.info);
    EXPECT_EQ(w_->lblinfo->BoundsRect(), e.status);
    EXPECT_EQ(w_->btnfeedback->BoundsRect(), e.feedback);
    EXPECT_EQ(w_->btnEmail->BoundsRect(), e.email);
    // The direct form and its back bitmap have the window's size; the keyword box's drop-down
    // button sits at its right end.
    EXPECT_EQ(w_->VellDirectForm1->Width(), 821 + dx);
    EXPECT_EQ(w_->VellDirectForm1->BackBitmap()->Height(), 526 + dy);
    EXPECT_EQ(w_->cbbkeyword->TextRect().right, 52 + 405 + dx - 1 - 4 - 20 - 2);
  }

  win::RECT Bounds() {
    win::RECT r{};
    win::GetWindowRect(w_->Handle(), &r);
    return r;
  }

  // The pixel the window last pushed, premultiplied BGRA.
  uint32_t Pushed(int x, int y) { return hb_->Native(w_->Handle())->image.Row(y)[x]; }

  test::TempDir dir_;
  testing::RecordingServices services_;
  win::HeadlessBackend* hb_ = nullptr;
  std::unique_ptr<classlib::TApplication> app_;
  TFrmRSMain* w_ = nullptr;
};

TEST_F(MainWindowLayoutTest, MaximiseRestoreAndTheCaptionDoubleClickLayTheWindowOutAgain) {
  ExpectLayout(0, 0);
  const win::RECT normal = Bounds();
  // Maximised, the window fills the work area; the caption buttons keep to its very corner.
  const int dx = kWorkWidth - 821, dy = kWorkHeight - 526;
  w_->VellDirectForm1->MaximizeAction();
  EXPECT_EQ(Bounds(), (win::RECT{0, 0, kWorkWidth, kWorkHeight}));
  ExpectLayout(dx, dy);
  const TRect close = w_->VellDirectForm1->Button(direct::CaptionButton::Close)->FormRect();
  EXPECT_EQ(close, (TRect{kWorkWidth - 4 - 30, 3, kWorkWidth - 4, 27}));
  w_->VellDirectForm1->RestoreAction();
  EXPECT_EQ(Bounds(), normal);
  ExpectLayout(0, 0);
  // A double click on the caption maximises, another restores.
  const int x = normal.left + 300, y = normal.top + kShadow + 15;
  hb_->Click(x, y);
  hb_->Click(x, y);
  EXPECT_TRUE(win::IsZoomed(w_->Handle()));
  ExpectLayout(dx, dy);
  hb_->AdvanceTime(1000);
  hb_->Click(300, 15);
  hb_->Click(300, 15);
  EXPECT_FALSE(win::IsZoomed(w_->Handle()));
  EXPECT_EQ(Bounds(), normal);
  ExpectLayout(0, 0);
}

TEST_F(MainWindowLayoutTest, ADragOfTheCornerStopsAtTheMinimumAndComesBackWhole) {
  const win::RECT normal = Bounds();
  // The bottom-right corner grips a few pixels inside the body.
  hb_->MoveMouse(normal.right - 10, normal.bottom - 10);
  hb_->Press();
  hb_->MoveMouse(normal.right + 90, normal.bottom + 40);
  EXPECT_EQ(Bounds().Width(), 921);
  ExpectLayout(100, 50);
  hb_->MoveMouse(normal.right - 500, normal.bottom - 400);
  hb_->Release();
  EXPECT_EQ(Bounds(), normal);  // the form's own size is the least it takes
  ExpectLayout(0, 0);
}

TEST_F(MainWindowLayoutTest, ASizeTheWindowManagerSetsIsFollowedAndAnchorsNeverDrift) {
  const win::RECT normal = Bounds();
  struct Case {
    int width, height;
  };
  // Smaller than the minimum cuts controls at nothing; they come back whole afterwards.
  for (Case c : {Case{1000, 700}, Case{300, 200}, Case{900, 600}, Case{821, 526}}) {
    win::RECT r{normal.left, normal.top, normal.left + c.width, normal.top + c.height};
    win::input::NativeBounds(w_->Handle(), r);
    if (c.width >= 821) ExpectLayout(c.width - 821, c.height - 526);
  }
  EXPECT_EQ(w_->cbbkeyword->Width(), 405);
}

TEST_F(MainWindowLayoutTest, AMaximisedWindowShowsNoShadowAndSquareCorners) {
  struct Case {
    bool maximized;
  };
  for (Case c : {Case{false}, Case{true}, Case{false}}) {
    if (c.maximized)
      w_->VellDirectForm1->MaximizeAction();
    else
      w_->VellDirectForm1->RestoreAction();
    const win::RECT r = Bounds();
    const int w = r.Width(), h = r.Height(), a = c.maximized ? 0 : kShadow;
    // The corner pixels of the body: opaque only when square.
    for (auto [x, y] : {std::pair{a, a}, {w - a - 1, a}, {a, h - a - 1}, {w - a - 1, h - a - 1}})
      EXPECT_EQ(Pushed(x, y) >> 24 == 255, c.maximized) << x << "," << y;
    // The window's edge beside the middle of each side: the border, or the shadow fading out.
    for (auto [x, y] : {std::pair{0, h / 2}, {w - 1, h / 2}, {w / 2, 0}, {w / 2, h - 1}})
      EXPECT_EQ(Pushed(x, y) >> 24 == 255, c.maximized) << x << "," << y;
  }
}

// The skin of the Search button and of the keyword box's search icon is one plain blue: their
// faces show it pixel for pixel, across the tiled middle of the Search button too, at the
// window's first size and wider.
TEST_F(MainWindowLayoutTest, TheSearchButtonsShowTheirSkinsPlainBlue) {
  constexpr uint32_t kFace = 0xFF2F6FEB;  // opaque (47, 111, 235)
  struct Span {
    int left, right, y;   // right exclusive
    bool anchored_right;  // moves with the window's right edge
  };
  const Span spans[] = {
      {18, 42, 52, false},   // the icon button, above its magnifier
      {708, 802, 52, true},  // the Search button above its caption, inside its rounded ends
      {708, 802, 75, true},  // and below it
  };
  for (bool maximized : {false, true}) {
    if (maximized) w_->VellDirectForm1->MaximizeAction();
    const int dx = Bounds().Width() - 821;
    for (const Span& s : spans) {
      const int shift = s.anchored_right ? dx : 0;
      for (int x = s.left + shift; x < s.right + shift; ++x)
        ASSERT_EQ(Pushed(x, s.y), kFace) << x << "," << s.y << (maximized ? " maximised" : "");
    }
  }
}

}  // namespace
}  // namespace vt::app
