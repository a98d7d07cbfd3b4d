/*
 * Installs the headless backend, creates a popup with no procedure and shuts the window system
 * down.
 */
#include <gtest/gtest.h>

#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

using namespace vt::win;

TEST(Smoke, Creates) {
  HeadlessBackend::Install();
  HWND h = CreateWindowEx(0, u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  EXPECT_TRUE(IsWindow(h));
  ShutdownWindowSystem();
}
