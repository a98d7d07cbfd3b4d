// End to end on the GTK backend under a private Xvfb, without a window manager and then under
// openbox: a direct form
// built from a form resource in the program's own skin shows over a coloured backdrop with
// per-pixel alpha, its caption buttons light up under the pointer, maximise fills the work
// area and restore brings the old rectangle back, dragging the caption moves the window, and
// the close button closes it. Exits non-zero on the first failed check.
//
// VT_DIRECT_SCREENSHOT=<file.png> saves the screen with the pointer over the close button.
#include <cstdio>
#include <cstdlib>

#include "../direct_skin_form.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "classlib/png_image.h"
#include "platform/win/core/system.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/direct/direct_classes.h"
#include "ui/direct/direct_form.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "platform/win/e2e/x_session.h"
#include "support/save_screen.h"

using namespace vt;
using direct::CaptionButton;
using direct::TVellDirectForm;

namespace {

using win::e2e::failures;
using win::e2e::PumpUntil;
using win::e2e::ScreenPixel;

constexpr uint32_t kBackdrop = 0xD0D8E0;

void Pointer(Display* x, gdi::Point p) {
  XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime);
  XFlush(x);
}

void Button(Display* x, bool down) {
  XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
  XFlush(x);
}

void Wait(int ms) {
  PumpUntil([] { return false; }, ms);
}

void Click(Display* x, gdi::Point p) {
  Pointer(x, p);
  PumpUntil([] { return false; }, 50);
  Button(x, true);
  Button(x, false);
}

gdi::Point Middle(classlib::TCustomForm* host, const TVellDirectForm* form, CaptionButton b) {
  const classlib::TRect r = form->Button(b)->FormRect();
  return {host->Left() + (r.left + r.right) / 2, host->Top() + (r.top + r.bottom) / 2};
}

// The 32-bit X window at the form's place, and the alpha of its pixel at (px, py).
int ServerAlpha(Display* x, const win::RECT& at, int px, int py) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return -1;
  int alpha = -1;
  for (unsigned i = 0; i < count && alpha < 0; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[i], &a) || a.depth != 32 || a.map_state != IsViewable)
      continue;
    if (a.x != at.left || a.y != at.top || a.width != at.Width()) continue;
    XImage* img = XGetImage(x, children[i], px, py, 1, 1, AllPlanes, ZPixmap);
    if (!img) continue;
    alpha = static_cast<int>(XGetPixel(img, 0, 0) >> 24);
    XDestroyImage(img);
  }
  if (children) XFree(children);
  return alpha;
}

win::RECT Bounds(classlib::TCustomForm* f) {
  win::RECT r{};
  win::GetWindowRect(f->Handle(), &r);
  return r;
}

void Run(Display* x, const char* round, bool managed) {
  std::fprintf(stderr, "%s\n", round);
  direct::RegisterDirectClasses();
  classlib::TApplication app;
  auto* backdrop = new classlib::TForm(&app);
  backdrop->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  backdrop->SetColor(0xE0D8D0);
  backdrop->SetBounds(0, 0, 1000, 700);
  backdrop->Show();
  CHECK(PumpUntil([&] { return ScreenPixel(x, 10, 10) == kBackdrop; }));

  auto* host = new classlib::TForm(&app);
  classlib::ReadComponentText(*host, direct::test::kDirectSkinForm, "direct.form");
  auto* form = host->Find<TVellDirectForm>(u"VellDirectForm1");
  CHECK(form && form->Initialised());
  if (!form) return;
  host->SetBounds(40, 60, 440, 300);
  host->Show();
  // The body's near-white inside the frame.
  CHECK(PumpUntil([&] { return ScreenPixel(x, 40 + 220, 60 + 150) == 0xFCFCFD; }));

  // Per-pixel alpha: the pushed image and the X window both carry it. The screen has no
  // compositor to blend the soft shadow, so it is cut away: the backdrop shows there.
  win::core::Window* w = win::core::System::Get().Find(host->Handle());
  CHECK(w && w->pushed && w->pushed_per_pixel);
  const win::RECT at = Bounds(host);
  CHECK(ServerAlpha(x, at, 220, 150) == 255);
  // Our window is shaped before it is mapped, so without a window manager the cut is there at
  // once. A window manager frames the window in a window of its own and copies the shape to
  // that frame when it gets to it: until then the frame's black background shows where the
  // window is cut away.
  auto shows_backdrop = [&](int px, int py) {
    if (!managed) return ScreenPixel(x, px, py) == kBackdrop;
    return PumpUntil([&] { return ScreenPixel(x, px, py) == kBackdrop; });
  };
  CHECK(shows_backdrop(at.left + 4, at.top + 150));
  // Fully transparent corners are cut out of the window: the backdrop shows there.
  CHECK(shows_backdrop(40, 60));

  // The close button lights up under the pointer and goes back when it leaves.
  const gdi::Point close = Middle(host, form, CaptionButton::Close);
  const uint32_t rest = ScreenPixel(x, close.x - 10, close.y);
  Pointer(x, close);
  CHECK(PumpUntil([&] { return form->Button(CaptionButton::Close)->Hot(); }));
  CHECK(PumpUntil([&] { return ScreenPixel(x, close.x - 10, close.y) != rest; }));
  if (const char* path = std::getenv("VT_DIRECT_SCREENSHOT")) {
    PumpUntil([] { return false; }, 300);
    vt::test::SaveScreen(x, path);
  }
  Pointer(x, {host->Left() + 200, host->Top() + 200});
  CHECK(PumpUntil([&] { return ScreenPixel(x, close.x - 10, close.y) == rest; }));

  // Maximise fills the work area; restore brings the rectangle back.
  const win::RECT normal = Bounds(host);
  Click(x, Middle(host, form, CaptionButton::Max));
  CHECK(PumpUntil([&] { return win::IsZoomed(host->Handle()) != 0; }));
  const win::RECT work = win::GetWorkArea();
  CHECK(PumpUntil([&] { return Bounds(host) == work; }));
  CHECK(form->BackBitmap()->Width() == work.Width());
  CHECK(form->Button(CaptionButton::Restore)->Visible());
  Click(x, Middle(host, form, CaptionButton::Restore));
  CHECK(PumpUntil([&] { return !win::IsZoomed(host->Handle()); }));
  CHECK(PumpUntil([&] { return Bounds(host) == normal; }));

  // Dragging the caption: the first move with the button held starts the drag, and the
  // window follows the pointer from the press, that first step included.
  const gdi::Point grip{host->Left() + 200, host->Top() + 20};
  Pointer(x, grip);
  PumpUntil([] { return false; }, 50);
  Button(x, true);
  PumpUntil([] { return false; }, 50);
  for (int step = 1; step <= 4; ++step) {
    Pointer(x, {grip.x + 10 * step, grip.y + 8 * step});
    PumpUntil([] { return false; }, 30);
  }
  Button(x, false);
  // A window manager may hold a window back at screen edges; without one the move is exact.
  const int slack = managed ? 12 : 0;
  CHECK(PumpUntil([&] { return std::abs(Bounds(host).left - (normal.left + 40)) <= slack; }));
  CHECK(std::abs(Bounds(host).top - (normal.top + 32)) <= slack);

  // The bottom-right corner of the frame sizes the window from where it was pressed, and the
  // frame follows. The press lands inside the soft corner, which a screen without a
  // compositor cuts away with the shadow.
  const win::RECT before = Bounds(host);
  const gdi::Point corner{before.right - 12, before.bottom - 12};
  Pointer(x, corner);
  Wait(50);
  Button(x, true);
  Wait(50);
  for (int step = 1; step <= 4; ++step) {
    Pointer(x, {corner.x + 15 * step, corner.y + 10 * step});
    Wait(30);
  }
  Button(x, false);
  CHECK(PumpUntil([&] { return std::abs(Bounds(host).Width() - (before.Width() + 60)) <= slack; }));
  CHECK(std::abs(Bounds(host).Height() - (before.Height() + 40)) <= slack);
  CHECK(PumpUntil([&] { return form->BackBitmap()->Width() == Bounds(host).Width(); }));

  // The close button closes the window.
  Click(x, Middle(host, form, CaptionButton::Close));
  CHECK(PumpUntil([&] { return !host->Visible(); }));
  CHECK(PumpUntil([&] { return ScreenPixel(x, 40 + 220, 60 + 150) == kBackdrop; }));
  host->Free();
  backdrop->Free();
}

}  // namespace

int main() {
  XInitThreads();
  win::e2e::Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!win::InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Run(probe, "without a window manager", false);
  {
    win::e2e::Openbox openbox;
    if (!openbox.Start(probe)) {
      std::fprintf(stderr, "could not start openbox\n");
      ++failures;
    } else {
      Run(probe, "under openbox", true);
    }
    win::ShutdownWindowSystem();
  }
  XCloseDisplay(probe);
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures.load());
  return failures ? 1 : 0;
}
