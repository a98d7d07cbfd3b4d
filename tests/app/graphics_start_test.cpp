// The program's start-up starts both copies of the raster library, so that the screen-region
// picker it makes later can draw.
#include "app/graphics_start.h"

#include <gtest/gtest.h>

#include "base/dispatcher.h"
#include "platform/gdi/system.h"
#include "platform/win/headless/headless_backend.h"
#include "raster/startup.h"
#include "services/frm_catch.h"

namespace vt::app {
namespace {

TEST(GraphicsStart, ThePickerDrawsAfterTheProgramsStartUp) {
  // Both copies have to be running before the picker is made, and they are ended only after the
  // window system has shut down.
  StartGraphicsLibraries();
  EXPECT_TRUE(raster::RasterLibraryStarted());
  EXPECT_TRUE(SecondGraphicsCopyStarted());
  auto backend = std::make_unique<win::HeadlessBackend>(win::RECT{0, 0, 64, 48},
                                                        win::RECT{0, 0, 64, 40});
  // Ownership moves to InstallBackend below; this pointer is kept to drive the mouse and clock.
  win::HeadlessBackend* hb = backend.get();
  gdi::SetDisplayInfo({{0, 0, 64, 48}, {0, 0, 64, 40}});
  win::InstallBackend(std::move(backend));
  {
    // The picker lives in its own block so that it is destroyed before the window system. Its
    // capture callback returns a surface of one opaque colour in place of a real screen.
    services::TFrmCatch picker([](const gdi::Rect& area) {
      gdi::Surface s(area.Width(), area.Height());
      for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, 0xFF204060u);
      return s;
    });
    picker.Show();
    hb->AdvanceTime(20);
    hb->MoveMouse(5, 6);
    hb->Press(0);
    hb->MoveMouse(20, 15);
    // The captured picture is 0xFF204060 everywhere, so a different colour under the mouse proves
    // that the picker drew over it during the drag.
    EXPECT_EQ(hb->Native(picker.Handle())->image.Pixel(20, 15), 0xFFF8F8F8u);
    hb->Release(0);
    EXPECT_EQ(picker.ModalResult(), services::kCatchOk);
    EXPECT_FALSE(picker.Png().empty());
  }
  win::ShutdownWindowSystem();
  base::Dispatcher::Main().ProcessMessages();
  gdi::SetDisplayInfo({});
  EndGraphicsLibraries();
  EXPECT_FALSE(raster::RasterLibraryStarted());
  EXPECT_FALSE(SecondGraphicsCopyStarted());
}

}  // namespace
}  // namespace vt::app
