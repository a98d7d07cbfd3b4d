// The screen-region picker end to end on the GTK backend, on a private Xvfb: it freezes the
// real screen, covers it, shows the selection while a drag made with XTest goes on, repaints
// when uncovered, gives the PNG of the dragged region, and cancels with Escape.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "base/stream.h"
#include "classlib/png_codec.h"
#include "platform/gdi/system.h"
#include "platform/win/e2e/x_session.h"
#include "platform/win/gtk/gtk_backend.h"
#include "raster/startup.h"
#include "services/frm_catch.h"

using namespace vt::win;
using namespace vt::win::e2e;

namespace {

constexpr unsigned long kRed = 0xFF0000, kGreen = 0x00C000, kBlue = 0x0000FF;

void Fill(Display* d, Window w, unsigned long colour, int x, int y, int width, int height) {
  GC gc = XCreateGC(d, w, 0, nullptr);
  XSetForeground(d, gc, colour);
  XFillRectangle(d, w, gc, x, y, width, height);
  XFreeGC(d, gc);
  XSync(d, False);
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Runs the picker modally while `script` plays on another thread once the picker is up.
int RunPicker(vt::services::TFrmCatch& form, const std::function<void()>& script) {
  std::atomic<bool> up{false};
  SetTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR id, DWORD) {
    if (IsWindowVisible(form.Handle())) {
      up = true;
      KillTimer(nullptr, id);
    }
  });
  std::thread player([&] {
    WaitFor([&] { return up.load(); });
    script();
  });
  const int result = form.ShowModal();
  player.join();
  return result;
}

vt::classlib::png_codec::Pixels Decoded(const std::string& png) {
  vt::base::MemoryStream s;
  s.WriteBuffer(png);
  s.SetPosition(0);
  return vt::classlib::png_codec::Decode(s);
}

void Run(const std::string& display) {
  Display* probe = XOpenDisplay(display.c_str());
  CHECK(probe != nullptr);
  if (!probe) return;
  const Window root = DefaultRootWindow(probe);
  Fill(probe, root, kGreen, 0, 0, 640, 480);
  Fill(probe, root, kRed, 100, 100, 100, 80);

  // A rectangle that leaves the screen: what lies on it is read, the rest is black, and the
  // process goes on.
  const vt::gdi::Surface edge = vt::win::CaptureXScreen({600, 440, 700, 520});
  CHECK(edge.Width() == 100 && edge.Height() == 80);
  if (edge.Width() == 100 && edge.Height() == 80) {
    CHECK(edge.Pixel(10, 10) == (0xFF000000u | kGreen));
    CHECK(edge.Pixel(60, 10) == 0xFF000000u);
    CHECK(edge.Pixel(10, 60) == 0xFF000000u);
  }
  CHECK(vt::win::CaptureXScreen({-50, -50, -10, -10}).Pixel(0, 0) == 0xFF000000u);

  vt::services::TFrmCatch form;
  const int picked = RunPicker(form, [&] {
    // The picker covers the screen: what is drawn on the root now stays hidden.
    Fill(probe, root, kBlue, 400, 40, 20, 20);
    CHECK(WaitFor([&] { return ScreenPixel(probe, 410, 50) == kGreen; }));
    XTestFakeMotionEvent(probe, -1, 120, 110, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeMotionEvent(probe, -1, 150, 130, CurrentTime);
    XTestFakeMotionEvent(probe, -1, 180, 150, CurrentTime);
    XFlush(probe);
    // Outline and tint: red 255 becomes 229 inside, green 192 becomes 173.
    CHECK(WaitFor([&] { return ScreenPixel(probe, 150, 140) == 0xE50000; }));
    CHECK(ScreenPixel(probe, 180, 140) == 0xF8F8F8);
    CHECK(ScreenPixel(probe, 181, 140) == kRed);
    // Covered and uncovered by another window, the picture comes back.
    Window cover = XCreateSimpleWindow(probe, root, 130, 120, 40, 40, 0, 0, 0xFFFFFF);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(probe, cover, CWOverrideRedirect, &a);
    XMapRaised(probe, cover);
    XSync(probe, False);
    CHECK(WaitFor([&] { return ScreenPixel(probe, 150, 140) == 0xFFFFFF; }));
    XDestroyWindow(probe, cover);
    XSync(probe, False);
    CHECK(WaitFor([&] { return ScreenPixel(probe, 150, 140) == 0xE50000; }));
    XTestFakeMotionEvent(probe, -1, 220, 190, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
  });
  CHECK(picked == vt::services::kCatchOk);
  const auto png = Decoded(form.Png());
  CHECK(png.width == 100 && png.height == 80);
  if (png.width == 100 && png.height == 80) {
    auto at = [&](int x, int y) {
      const uint8_t* b = png.bgra.data() + (static_cast<size_t>(y) * png.width + x) * 4;
      return static_cast<unsigned long>(b[2]) << 16 | b[1] << 8 | b[0];
    };
    CHECK(at(0, 0) == kRed);      // (120, 110)
    CHECK(at(79, 69) == kRed);    // (199, 179)
    CHECK(at(80, 70) == kGreen);  // (200, 180)
    CHECK(at(99, 79) == kGreen);
  }
  // The picker's window is gone from the screen: what is drawn on the root shows.
  CHECK(!IsWindowVisible(form.Handle()));
  CHECK(WaitFor([&] {
    ProcessPendingMessages();
    Fill(probe, root, kBlue, 400, 40, 20, 20);
    return ScreenPixel(probe, 410, 50) == kBlue;
  }));

  const int cancelled = RunPicker(form, [&] {
    XTestFakeButtonEvent(probe, 2, True, CurrentTime);
    XTestFakeButtonEvent(probe, 2, False, CurrentTime);
    XFlush(probe);
    // Escape goes to the window holding the keyboard focus: the picker's, once it has it.
    CHECK(WaitFor([&] {
      Window focus = None;
      int revert = 0;
      XGetInputFocus(probe, &focus, &revert);
      return focus != None && focus != PointerRoot && focus != root;
    }));
    const KeyCode esc = XKeysymToKeycode(probe, XK_Escape);
    XTestFakeKeyEvent(probe, esc, True, CurrentTime);
    XTestFakeKeyEvent(probe, esc, False, CurrentTime);
    XFlush(probe);
  });
  CHECK(cancelled == vt::services::kCatchCancel);
  XCloseDisplay(probe);
}

}  // namespace

int main() {
  XInitThreads();
  Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  vt::raster::StartRasterLibrary();
  Run(xvfb.display());
  ShutdownWindowSystem();
  vt::raster::EndRasterLibrary();
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures.load());
  return failures ? 1 : 0;
}
