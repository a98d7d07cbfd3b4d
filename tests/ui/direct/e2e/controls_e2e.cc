// End to end on the GTK backend under a private Xvfb: one of each simple direct control on a
// direct form in the program's own skin (resources/skins/, drawn by tools/skins/make_skins.py):
// direct buttons in the three state counts the windows use (the main action, other actions and
// link-like buttons), a standard button, a label, a colour label on a panel picture and an
// image, and a plain and a password edit. Text is typed into the edits, the pointer hovers each
// direct button, then presses the standard button. Exits non-zero on the first failed check.
//
// VT_CONTROLS_HOVER_SCREENSHOT=<file.png> saves the screen with the Search button hovered (the
// plain edit has the focus), and
// VT_CONTROLS_SCREENSHOT=<file.png> with the standard button held down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_classes.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_image.h"
#include "ui/direct/direct_label.h"
#include "ui/direct/direct_std_button.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "support/gtk_session.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using namespace vt::direct;

namespace {

using vt::test::failures;

constexpr int kHostX = 10, kHostY = 10;

// The settings are those the skin generator's header gives for each image.
constexpr char kControlsForm[] = R"(object FrmControls: TForm
  BorderStyle = bsNone
  object VellDirectForm1: TVellDirectForm
    Align = alClient
    AlphaWidth = 8
    Caption = 'Direct controls'
    CaptionFont.Name = 'DejaVu Sans'
    CaptionFont.Size = 9
    CaptionFont.Color = $0028231F
    FormSplit.Left = 20
    FormSplit.Top = 40
    FormSplit.Right = 28
    FormSplit.Bottom = 48
    ImgForm = 'form/frame.png'
    ImgBtnClose = 'form/btn_close.png'
    ImgBtnSingleClose = 'form/btn_close.png'
    ImgLogo = 'form/logo.png'
    BtnTopFix = 3
    BtnRightFix = 4
    FormBtns = []
    object btnsearch: TVellDirectButton
      Left = 24
      Top = 56
      Width = 100
      Height = 26
      ImgBtn = 'controls/button_4.png'
      BtnStateCount = 4
      BtnSplit.Left = 6
      BtnSplit.Right = 34
      Caption = 'Search'
      FontNormal.Name = 'DejaVu Sans'
      FontNormal.Size = 9
      FontNormal.Color = clWhite
      FontOver.Name = 'DejaVu Sans'
      FontOver.Size = 9
      FontOver.Color = clWhite
      FontDown.Name = 'DejaVu Sans'
      FontDown.Size = 9
      FontDown.Color = clWhite
      FontDisable.Name = 'DejaVu Sans'
      FontDisable.Size = 9
      FontDisable.Color = $00998A8A
    end
    object btndownload: TVellDirectButton
      Left = 136
      Top = 56
      Width = 100
      Height = 26
      ImgBtn = 'controls/button_3.png'
      BtnStateCount = 3
      BtnSplit.Left = 6
      BtnSplit.Right = 34
      Caption = 'Download'
      FontNormal.Name = 'DejaVu Sans'
      FontNormal.Size = 9
      FontNormal.Color = $0028231F
      FontOver.Name = 'DejaVu Sans'
      FontOver.Size = 9
      FontOver.Color = $00A83F0B
      FontDown.Name = 'DejaVu Sans'
      FontDown.Size = 9
      FontDown.Color = $00A83F0B
    end
    object btncheckupdate: TVellDirectButton
      Left = 248
      Top = 56
      Width = 150
      Height = 26
      ImgBtn = 'controls/button_1.png'
      BtnStateCount = 1
      BtnSplit.Left = 6
      BtnSplit.Right = 34
      Caption = 'Check for updates'
      FontNormal.Name = 'DejaVu Sans'
      FontNormal.Size = 9
      FontNormal.Color = $00A83F0B
      FontOver.Name = 'DejaVu Sans'
      FontOver.Size = 9
      FontOver.Color = $00A83F0B
      FontOver.Style = [fsUnderline]
    end
    object btnok: TVellDirectStdButton
      Left = 24
      Top = 100
      Width = 100
      Height = 26
      ImgBtn = 'controls/std_button.png'
      AutoSizeFix = False
      BtnStateCount = 5
      BtnSplit.Left = 6
      BtnSplit.Right = 34
      Caption = 'OK'
      FontNormal.Name = 'DejaVu Sans'
      FontNormal.Size = 9
      FontNormal.Color = $0028231F
      FontOver.Name = 'DejaVu Sans'
      FontOver.Size = 9
      FontOver.Color = $00A83F0B
      FontDown.Name = 'DejaVu Sans'
      FontDown.Size = 9
      FontDown.Color = $00A83F0B
      FontFocus.Name = 'DejaVu Sans'
      FontFocus.Size = 9
      FontFocus.Color = $0028231F
    end
    object lblinfo: TVellDirectLabel
      Left = 136
      Top = 100
      Width = 270
      Height = 26
      Caption = 'A label whose caption is far too long for its width, cut short'
      Font.Name = 'DejaVu Sans'
      Font.Size = 9
      Font.Color = $0028231F
    end
    object imgicon: TVellDirectImage
      Left = 24
      Top = 144
      Width = 32
      Height = 32
      AutoSize = False
      Image = 'classic/msg_icons.png'
      imgcount = 4
      imgindex = 2
    end
    object edtname: TVellDirectEdit
      Left = 72
      Top = 147
      Width = 180
      Height = 26
      ImgEdit = 'controls/edit.png'
      EditStateCount = 4
      Imgx1 = 6
      ImgX2 = 34
      ImgInput = 'controls/caret.png'
      Boxoffset = 4
      SelColor = $00F8E6D4
      Font.Name = 'DejaVu Sans'
      Font.Size = 9
      Font.Color = $0028231F
    end
    object edtpassword: TVellDirectEdit
      Left = 264
      Top = 147
      Width = 180
      Height = 26
      ImgEdit = 'controls/edit.png'
      EditStateCount = 4
      Imgx1 = 6
      ImgX2 = 34
      ImgInput = 'controls/caret.png'
      ImgPassWord = 'controls/password.png'
      PasswordChar = '*'
      Boxoffset = 4
      SelColor = $00F8E6D4
      Font.Name = 'DejaVu Sans'
      Font.Size = 9
      Font.Color = $0028231F
    end
    object pnlinfo: TVellDirectPanel
      Left = 16
      Top = 196
      Width = 428
      Height = 28
      ImgBack = 'controls/panel.png'
      ImgSplit.Left = 8
      ImgSplit.Right = 32
      object lblstatus: TVellDirectColorLabel
        Left = 6
        Top = 1
        Width = 416
        Height = 26
      end
    end
  end
end
)";

void Pointer(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, kHostX + px, kHostY + py, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 80);
}

// Over the middle of a control that lies straight on the direct form.
void Hover(Display* x, classlib::TControl* c) {
  Pointer(x, c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
}

void FillStatus(TVellDirectColorLabel* status) {
  status->AddText(u"The search has been finished. ", {0x28231F, u"DejaVu Sans", 9, {}});
  TFontInfo count{0xA83F0B, u"DejaVu Sans", 11, {}};
  count.Style.Include(classlib::TFontStyle::fsBold);
  status->AddText(u"1,234", count);
  status->AddText(u" files/folders found.", {0x28231F, u"DejaVu Sans", 9, {}});
}

void Type(Display* x, const char* text) {
  for (const char* c = text; *c; ++c) {
    const char letter[2] = {*c, 0};
    const KeyCode code = XKeysymToKeycode(x, XStringToKeysym(letter));
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
  }
  XFlush(x);
  test::PumpUntil([] { return false; }, 150);
}

// Typing into each edit; the password edit shows a glyph per character.
void CheckEdits(Display* x, classlib::TForm* host) {
  auto* name = host->Find<TVellDirectEdit>(u"edtname");
  auto* password = host->Find<TVellDirectEdit>(u"edtpassword");
  for (TVellDirectEdit* edit : {password, name}) {
    Hover(x, edit);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    test::PumpUntil([&] { return edit->Focused(); }, 1000);
    CHECK(edit->Focused());
    Type(x, edit == name ? "report" : "secret");
  }
  CHECK(name->Text() == u"report");
  CHECK(password->Text() == u"secret");
  CHECK(password->PasswordChar() == u'*');
  CHECK(name->Blinking() && !password->Blinking());
}

// A direct button shows the image of its state; a one-state button only its hot image.
void CheckButtons(Display* x, classlib::TForm* host) {
  auto* search = host->Find<TVellDirectButton>(u"btnsearch");
  auto* download = host->Find<TVellDirectButton>(u"btndownload");
  auto* link = host->Find<TVellDirectButton>(u"btncheckupdate");
  CHECK(search->StateImage(TVellBtnStatus::bsDisable) != nullptr);
  CHECK(download->StateImage(TVellBtnStatus::bsDown) != nullptr);
  CHECK(download->StateImage(TVellBtnStatus::bsDisable) == nullptr);
  CHECK(link->CurrentImage() == nullptr);
  Hover(x, link);
  CHECK(link->BtnStatus() == TVellBtnStatus::bsOver && link->CurrentImage() != nullptr);
  Hover(x, download);
  CHECK(download->BtnStatus() == TVellBtnStatus::bsOver);
  CHECK(link->BtnStatus() == TVellBtnStatus::bsNormal);
  Hover(x, search);
  CHECK(search->BtnStatus() == TVellBtnStatus::bsOver);
  if (const char* path = std::getenv("VT_CONTROLS_HOVER_SCREENSHOT")) vt::test::SaveScreen(x, path);
}

void Run(Display* x) {
  RegisterDirectClasses();
  classlib::TApplication app;
  auto* host = new classlib::TForm(&app);
  classlib::ReadComponentText(*host, kControlsForm, "controls.form");
  host->SetBounds(kHostX, kHostY, 460, 240);
  FillStatus(host->Find<TVellDirectColorLabel>(u"lblstatus"));
  host->Show();
  test::PumpUntil([] { return false; }, 300);

  CheckEdits(x, host);
  CheckButtons(x, host);
  auto* ok = host->Find<TVellDirectStdButton>(u"btnok");
  Hover(x, ok);
  CHECK(host->Find<TVellDirectButton>(u"btnsearch")->BtnStatus() == TVellBtnStatus::bsNormal);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 200);
  CHECK(ok->State() == TVellDirectStdButton::kDown);
  CHECK(ok->Focused());
  CHECK(host->Find<TVellDirectLabel>(u"lblinfo")->Truncated());
  if (const char* path = std::getenv("VT_CONTROLS_SCREENSHOT")) vt::test::SaveScreen(x, path);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 100);
  host->Free();
}

}  // namespace

int main() {
  return vt::test::RunOnGtk("480x260x24", [](Display* probe) { Run(probe); });
}
