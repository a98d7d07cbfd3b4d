// End to end on the GTK backend under a private Xvfb: one of each simple direct control (a
// button, a standard button, a label, a colour label, a panel and an image) on a direct form.
// The pointer hovers the button, then presses the standard button. Exits non-zero on the first
// failed check.
//
// VT_CONTROLS_HOVER_SCREENSHOT=<file.png> saves the screen with the button hovered, and
// VT_CONTROLS_SCREENSHOT=<file.png> with the standard button held down.
#include <cstdio>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/png_image.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_image.h"
#include "ui/direct/direct_label.h"
#include "ui/direct/direct_panel.h"
#include "ui/direct/direct_std_button.h"
#include "ui/skin/png_imaging.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using namespace vt::direct;

namespace {

int failures = 0;
#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

constexpr int kHostX = 20, kHostY = 20;

// A strip of `count` 40 x 24 frames in shades of blue, lighter state by state.
std::unique_ptr<classlib::TPngImage> Strip(int count) {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 40 * count, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40 * count; ++x) {
      const int i = x / 40, edge = (x % 40 == 0 || x % 40 == 39 || y == 0 || y == 23);
      const auto c = static_cast<uint8_t>(edge ? 40 : 120 + 30 * i);
      png->Scanline(y)[x] = {static_cast<uint8_t>(c / 2), c, 230, 0};
      png->AlphaScanline(y)[x] = 255;
    }
  return png;
}

void Pointer(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, kHostX + px, kHostY + py, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 80);
}

template <class T>
T* Place(classlib::TComponent* owner, classlib::TWinControl* parent, int x, int y, int w, int h) {
  auto* c = new T(owner);
  c->SetBounds(x, y, w, h);
  c->SetParent(parent);
  return c;
}

void Run(Display* x) {
  classlib::TApplication app;
  auto* host = new classlib::TForm(&app);
  host->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  host->SetBounds(kHostX, kHostY, 420, 260);
  auto* form = new TVellDirectForm(host);
  form->SetParent(host);
  form->SetImgForm(skin::CreateSolidPng(24, 24, gdi::MakeRgb(0xFC, 0xFC, 0xFD), 255).get());
  form->FormSplit()->SetLeft(8), form->FormSplit()->SetTop(8);
  form->FormSplit()->SetRight(16), form->FormSplit()->SetBottom(16);

  auto* panel = Place<TVellDirectPanel>(host, form, 10, 10, 400, 240);
  panel->SetColor(gdi::MakeRgb(0xE8, 0xEE, 0xF4));
  auto* button = Place<TVellDirectButton>(host, panel, 20, 20, 140, 24);
  button->SetAutoSize(false);
  button->BtnSplit()->SetLeft(4), button->BtnSplit()->SetRight(36);
  button->SetImgBtn(Strip(4).get());
  button->SetCaption(u"Search");
  auto* std_button = Place<TVellDirectStdButton>(host, panel, 180, 20, 120, 24);
  std_button->SetAutoSizeFix(false);
  std_button->BtnSplit()->SetLeft(4), std_button->BtnSplit()->SetRight(36);
  std_button->SetBtnStateCount(5);
  std_button->SetImgBtn(Strip(5).get());
  std_button->SetCaption(u"OK");
  auto* label = Place<TVellDirectLabel>(host, panel, 20, 60, 300, 24);
  label->SetCaption(u"A label whose caption is far too long for its width, cut short");
  auto* colour = Place<TVellDirectColorLabel>(host, panel, 20, 100, 360, 30);
  colour->AddText(u"Found ", {0x333333, u"Sans", 9, {}});
  TFontInfo bold{0x0B3FA8, u"Sans", 12, {}};
  bold.Style.Include(classlib::TFontStyle::fsBold);
  colour->AddText(u"1,234", bold);
  colour->AddText(u" files", {0x333333, u"Sans", 9, {}});
  auto* image = Place<TVellDirectImage>(host, panel, 20, 140, 80, 80);
  image->SetAutoSize(false);
  image->SetImage(skin::CreateSolidPng(60, 30, gdi::MakeRgb(0xD0, 0x60, 0x30), 255).get());
  const std::vector<classlib::TComponent*> all = {panel, button, std_button, label, colour, image};
  for (classlib::TComponent* c : all) c->Loaded();
  form->Loaded();
  host->Show();
  test::PumpUntil([] { return false; }, 300);

  Pointer(x, 10 + 20 + 70, 10 + 20 + 12);
  CHECK(button->BtnStatus() == TVellBtnStatus::bsOver);
  if (const char* path = std::getenv("VT_CONTROLS_HOVER_SCREENSHOT")) vt::test::SaveScreen(x, path);
  Pointer(x, 10 + 180 + 60, 10 + 20 + 12);
  CHECK(button->BtnStatus() == TVellBtnStatus::bsNormal);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 200);
  CHECK(std_button->State() == TVellDirectStdButton::kDown);
  CHECK(std_button->Focused());
  CHECK(label->Truncated());
  if (const char* path = std::getenv("VT_CONTROLS_SCREENSHOT")) vt::test::SaveScreen(x, path);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 100);
  host->Free();
}

}  // namespace

int main() {
  XInitThreads();
  test::Xvfb xvfb;
  if (!xvfb.Start("480x320x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!win::InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Run(probe);
  XCloseDisplay(probe);
  win::ShutdownWindowSystem();
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures);
  return failures ? 1 : 0;
}
