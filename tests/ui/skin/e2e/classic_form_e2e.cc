// End to end on the GTK backend under a private Xvfb: a news-like window on the classic
// skinned form, skinned with the program's own images, fades in, shows its shadow border
// window around it, moves by its caption with the border following, resizes by its right edge
// and takes the rounded shape of its region. Exits non-zero when a check fails.
//
// Then an ordinary form framed by the non-client painter shows the painted frame and answers
// its caption buttons, and the message dialog, framed by the same skin resource, answers with
// the button clicked.
//
// VT_CLASSIC_SCREENSHOT=<file.png> saves the screen with the form shown,
// VT_PAINTER_SCREENSHOT=<file.png> with the painted form shown,
// VT_MSGBOX_SCREENSHOT=<file.png> with the dialog shown.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/png_image.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/skin/msg_box.h"
#include "ui/skin/nc_paintor.h"
#include "ui/skin/vell_form.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "support/gtk_session.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using skin::TVellForm;
using skin::TVellFormBtn;

namespace {

using vt::test::failures;

constexpr uint32_t kDesk = 0x3A4A5A;  // the host's owner paints the desk in this colour

classlib::TPngImage Skin(const char* name) {
  classlib::TPngImage png;
  png.LoadFromFile(base::FromUtf8(std::string(VT_SKIN_DIR) + "/classic/" + name + ".png"));
  return png;
}

void Move(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XFlush(x);
}

void Button(Display* x, bool down) {
  XTestFakeButtonEvent(x, 1, down, CurrentTime);
  XFlush(x);
}

// Presses at `from` and drags through `steps` moves of (dx, dy), waiting a little between them.
void Drag(Display* x, int fx, int fy, int dx, int dy, int steps) {
  Move(x, fx, fy);
  test::PumpUntil([] { return false; }, 80);
  Button(x, true);
  test::PumpUntil([] { return false; }, 80);
  for (int i = 1; i <= steps; ++i) {
    Move(x, fx + dx * i, fy + dy * i);
    test::PumpUntil([] { return false; }, 60);
  }
  Button(x, false);
  test::PumpUntil([] { return false; }, 150);
}

TVellForm* Skinned(classlib::TForm* host) {
  auto* form = new TVellForm(host);
  form->SetParent(host);
  auto set = [](void (TVellForm::*setter)(const classlib::TPngImage*), TVellForm* f,
                const char* name) {
    classlib::TPngImage png = Skin(name);
    (f->*setter)(&png);
  };
  set(&TVellForm::SetImgForm, form, "form");
  set(&TVellForm::SetImgShadowForm, form, "form_shadow");
  set(&TVellForm::SetImgBorder, form, "border");
  set(&TVellForm::SetImgGrip, form, "grip");
  set(&TVellForm::SetImgBtnClose, form, "btn_close");
  set(&TVellForm::SetImgBtnMax, form, "btn_max");
  set(&TVellForm::SetImgBtnRestore, form, "btn_restore");
  set(&TVellForm::SetImgBtnMin, form, "btn_min");
  set(&TVellForm::SetImgBtnSingleMin, form, "btn_min");
  form->FormSplit()->SetLeft(8), form->FormSplit()->SetTop(40);
  form->FormSplit()->SetRight(32), form->FormSplit()->SetBottom(56);
  form->BoderSplit()->SetLeft(14), form->BoderSplit()->SetTop(14);
  form->BoderSplit()->SetRight(22), form->BoderSplit()->SetBottom(22);
  form->ShadowWidth = 8;
  form->SetCaptionHeight(34);
  form->SetBtnTopFix(3);
  form->SupportResize = true;
  form->SetFormBtns({TVellFormBtn::VbiMinimize, TVellFormBtn::VbiMaximize});
  form->CaptionFont()->SetColor(0x28231F);
  form->CaptionFont()->SetSize(10);
  form->SetCaption(u"What's new in Vell Tarvik");
  return form;
}

win::RECT Rect(win::HWND h) {
  win::RECT r{};
  win::GetWindowRect(h, &r);
  return r;
}

void Run(Display* x) {
  classlib::TApplication app;
  auto* desk = new classlib::TForm(&app);  // the main form, behind the skinned window
  desk->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  desk->SetColor(0x5A4A3A);
  desk->SetBounds(0, 0, 640, 480);
  desk->Show();
  CHECK(test::PumpUntil([&] { return test::ScreenPixel(x, 5, 5) == kDesk; }));

  auto* host = new classlib::TForm(&app);
  host->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  host->SetBounds(120, 90, 360, 240);
  TVellForm* form = Skinned(host);
  form->Loaded();
  host->Show();
  // The fade ends with the border window shown and the body opaque.
  CHECK(test::PumpUntil([&] { return form->BorderShown(); }));
  CHECK(test::PumpUntil([&] { return test::ScreenPixel(x, 300, 250) == 0xFCFCFD; }));
  CHECK(!(win::GetWindowLongPtr(host->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED));

  // The border: ShadowWidth around the host.
  skin::TBorderForm* border = form->BorderWindow();
  CHECK(border != nullptr);
  if (!border) return;
  const win::RECT b = Rect(border->Handle());
  CHECK(b.left == 112 && b.top == 82 && b.right == 488 && b.bottom == 338);
  // With a compositor the shadow darkens the desk there; without one the soft shadow is cut away
  // and the desk shows unchanged, never a dark band.
  const bool composited = std::getenv("VT_E2E_COMPOSITOR") != nullptr;
  CHECK(test::PumpUntil([&] {
    const uint32_t shade = test::ScreenPixel(x, 300, 331);
    return composited ? shade != kDesk && (shade & 0xFF) < (kDesk & 0xFF) : shade == kDesk;
  }));
  // The rounded shape: the very corner of the host is not the host's.
  CHECK(test::ScreenPixel(x, 120, 90) != 0xD4D7DD);

  if (const char* path = std::getenv("VT_CLASSIC_SCREENSHOT")) {
    test::PumpUntil([] { return false; }, 300);
    test::SaveScreen(x, path);
  }

  // A drag on the caption moves the host; the border follows.
  Drag(x, 200, 105, 10, 6, 4);
  CHECK(test::PumpUntil([&] { return Rect(host->Handle()).left > 120; }));
  CHECK(test::PumpUntil([&] {
    const win::RECT h = Rect(host->Handle()), bw = Rect(border->Handle());
    return bw.left == h.left - 8 && bw.top == h.top - 8;
  }));

  // A drag on the right edge resizes it.
  const win::RECT before = Rect(host->Handle());
  Drag(x, before.right - 2, before.top + 120, 10, 0, 3);
  CHECK(test::PumpUntil([&] { return Rect(host->Handle()).right > before.right + 20; }));
  CHECK(form->NormalBack().Width() == Rect(host->Handle()).right - Rect(host->Handle()).left);
  host->Free();
  desk->Free();
}

// Runs `step` once, `ms` from now, from the message loop (also a modal one).
void After(unsigned ms, std::function<void()> step) {
  auto id = std::make_shared<win::UINT_PTR>(0);
  *id = win::SetTimer(nullptr, 0, ms, [id, step](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    win::KillTimer(nullptr, *id);
    step();
  });
}

// The painter's skin: the caption band image, 1-pixel borders, the classic caption buttons.
skin::TVellNcResource* NcSkin(classlib::TComponent* owner) {
  using E = skin::TVellNcBtnEnum;
  auto* res = new skin::TVellNcResource(owner);
  skin::TVellFormCaption* caption = res->FormCaption();
  classlib::TPngImage band = Skin("nc_caption");
  caption->SetImgBkgr(&band);
  caption->ImgSplit()->SetLeft(4), caption->ImgSplit()->SetTop(4);
  caption->ImgSplit()->SetRight(4), caption->ImgSplit()->SetBottom(4);
  caption->Height = 30;
  caption->TextLeftFix = 6;
  caption->Font()->SetColor(0x28231F);
  caption->Font()->SetSize(10);
  skin::TVellFormBorder* border = res->FormBorder();
  border->Left = border->Top = border->Right = border->Bottom = 1;
  border->SetColorBkgr(0xDDD7D4);
  const std::pair<E, const char*> strips[] = {{E::vnbLogo, "nc_logo"},
                                              {E::vnbMinimize, "btn_min"},
                                              {E::vnbMaximize, "btn_max"},
                                              {E::vnbClose, "btn_close"}};
  for (auto [id, name] : strips) {
    classlib::TPngImage png = Skin(name);
    res->Button(id)->SetImgBtn(&png);
  }
  classlib::TPngImage restore = Skin("btn_restore");
  res->BtnMaximize()->SetImgRestore(&restore);
  res->FormLogo()->Left = 6;
  res->Loaded();
  return res;
}

void ClickAt(Display* x, int px, int py) {
  Move(x, px, py);
  test::PumpUntil([] { return false; }, 100);
  Button(x, true);
  test::PumpUntil([] { return false; }, 80);
  Button(x, false);
  test::PumpUntil([] { return false; }, 150);
}

// The centre of a caption button on the screen.
win::POINT OnScreen(const skin::TVellCoustomPaintor& p, classlib::TForm* form,
                    skin::TVellNcBtnEnum id) {
  const gdi::Rect r = p.ButtonRect(id);
  const win::RECT w = Rect(form->Handle());
  return {w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
}

void RunPainted(Display* x) {
  using E = skin::TVellNcBtnEnum;
  classlib::TApplication app;
  auto* desk = new classlib::TForm(&app);
  desk->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  desk->SetColor(0x5A4A3A);
  desk->SetBounds(0, 0, 640, 480);
  desk->Show();
  app.SetMainForm(desk);
  auto* form = new classlib::TForm(&app);
  form->SetBounds(150, 100, 320, 200);
  form->SetCaption(u"Support centre");
  auto* painter = new skin::TVellNcPaintor(form);
  painter->SetShowBtns({E::vnbLogo, E::vnbMinimize, E::vnbMaximize, E::vnbClose});
  painter->SetResource(NcSkin(&app));
  form->Show();
  // The caption band's body colour in the middle of the band, the border at the left edge.
  const win::RECT r = Rect(form->Handle());
  CHECK(
      test::PumpUntil([&] { return test::ScreenPixel(x, r.left + 160, r.top + 16) == 0xFCFCFD; }));
  CHECK(test::ScreenPixel(x, r.left, r.top + 100) == 0xD4D7DD);
  if (const char* path = std::getenv("VT_PAINTER_SCREENSHOT")) {
    test::PumpUntil([] { return false; }, 300);
    test::SaveScreen(x, path);
  }
  win::POINT at = OnScreen(*painter, form, E::vnbMaximize);
  ClickAt(x, at.x, at.y);
  CHECK(test::PumpUntil([&] { return win::IsZoomed(form->Handle()) != 0; }));
  at = OnScreen(*painter, form, E::vnbMaximize);
  ClickAt(x, at.x, at.y);
  CHECK(test::PumpUntil([&] { return !win::IsZoomed(form->Handle()); }));
  at = OnScreen(*painter, form, E::vnbClose);
  ClickAt(x, at.x, at.y);
  CHECK(test::PumpUntil([&] { return !form->Visible(); }));
  form->Free();
  desk->Free();
}

void RunDialog(Display* x) {
  classlib::TApplication app;
  auto* desk = new classlib::TForm(&app);
  desk->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  desk->SetColor(0x5A4A3A);
  desk->SetBounds(0, 0, 640, 480);
  desk->Show();
  app.SetMainForm(desk);
  skin::TVellMsgBox box(&app);
  classlib::TPngImage button = Skin("button"), icons = Skin("msg_icons");
  box.SetImgBtn(&button);
  box.SetImgMsg(&icons);
  box.SetBtnCaptionYes(u"Yes"), box.SetBtnCaptionNo(u"No"), box.SetBtnCaptionOk(u"OK");
  box.FontBtn()->SetColor(0x28231F);
  box.FontMsg()->SetColor(0x28231F);
  box.SetResource(NcSkin(&app));
  box.Loaded();
  After(600, [&] {
    skin::TMessageForm* form = box.Dialog();
    CHECK(form && win::IsWindowVisible(form->Handle()));
    if (!form) return;
    if (const char* path = std::getenv("VT_MSGBOX_SCREENSHOT")) test::SaveScreen(x, path);
    // The second button, No.
    skin::TVellPngButton* no = form->EscapeButton;
    const classlib::TPoint at = no->ClientToScreen({no->Width() / 2, no->Height() / 2});
    Move(x, at.x, at.y);
    After(150, [x] { Button(x, true); });
    After(250, [x] { Button(x, false); });
  });
  const int result = box.MessageDlg(u"Remove from the index",
                                    u"Remove the folder \"Downloads\" from the index? "
                                    u"Its files will no longer be found.",
                                    skin::TMessageKind::mtConfirmation,
                                    {skin::TMessageButton::mbYes, skin::TMessageButton::mbNo});
  CHECK(result == 7);
  desk->Free();
}

}  // namespace

int main() {
  return vt::test::RunOnGtk("800x600x24", [](Display* probe) {
    Run(probe);
    RunPainted(probe);
    RunDialog(probe);
  });
}
