// End to end on the GTK backend under a private Xvfb: a Yes/No message box in the program's own
// skin (resources/skins/, drawn by tools/skins/make_skins.py) over a direct form, answered with
// real key presses through XTest while the box runs modally, without a window manager and
// under openbox. Enter answers Yes at once (Yes has
// the focus), Right and then Enter answers No, and Escape closes an Ok box with 1. Exits
// non-zero on the first failed check.
//
// VT_MESSAGE_SCREENSHOT=<file.png> saves the screen while the first box is shown without a
// window manager; VT_PLAIN_MESSAGE_SCREENSHOT=<file.png> while the box without skin images is.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../direct_skin_form.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/window.h"
#include "ui/direct/direct_classes.h"
#include "ui/direct/message_box.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/gtk_session.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using namespace vt::direct;

namespace {

using vt::test::failures;

// The settings are those the skin generator's header gives for the message box.
constexpr char kMessageBox[] = R"(object wmsg1: TVellMessageBox
  AlphaWidth = 8
  CaptionHeight = 30
  BtnCloseLeft = 4
  MsgRowCount = 3
  FontTitle.Name = 'DejaVu Sans'
  FontTitle.Size = 9
  FontTitle.Style = [fsBold]
  FontTitle.Color = $0028231F
  FontMsg.Name = 'DejaVu Sans'
  FontMsg.Size = 9
  FontMsg.Color = $0028231F
  FontBtn.Name = 'DejaVu Sans'
  FontBtn.Size = 9
  FontBtn.Color = $0028231F
  ImgForm = 'message/form.png'
  FormSplit.Left = 20
  FormSplit.Top = 40
  FormSplit.Right = 300
  FormSplit.Bottom = 150
  ImgClose = 'message/close.png'
  ImgLogo = 'form/logo.png'
  ImgBtn = 'message/button.png'
  ImgMsg = 'message/icons.png'
end
)";

// The direct skin form with the message box inside it.
std::string HostForm() {
  std::string form = direct::test::kDirectSkinForm;
  const std::string last = "end\n";
  return form.insert(form.size() - last.size(), kMessageBox);
}

void Keys(Display* x, const std::vector<KeySym>& keys) {
  for (KeySym k : keys) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), False, CurrentTime);
  }
  XFlush(x);
}

// Runs `step` once, `ms` from now, from the loop the box runs modally.
void After(unsigned ms, std::function<void()> step) {
  auto id = std::make_shared<win::UINT_PTR>(0);
  *id = win::SetTimer(nullptr, 0, ms, [id, step](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    win::KillTimer(nullptr, *id);
    step();
  });
}

int AskYesNo(TVellMessageBox* box) {
  return box->Execute(u"Confirmation", u"A new version is available! Do you want upgrade it now?",
                      TMessageKind::mtConfirmation, {TMessageButton::mbYes, TMessageButton::mbNo});
}

void Run(Display* x, const char* round) {
  std::fprintf(stderr, "%s\n", round);
  RegisterDirectClasses();
  classlib::TApplication app;
  auto* host = new classlib::TForm(&app);
  classlib::ReadComponentText(*host, HostForm(), "message.form");
  host->SetBounds(20, 20, 560, 360);
  host->Show();
  vt::test::PumpUntil([] { return false; }, 300);
  auto* box = host->Find<TVellMessageBox>(u"wmsg1");
  CHECK(box != nullptr);
  if (!box) return;

  After(500, [&] {
    CHECK(box->Form()->Visible());
    CHECK(box->State().State(TMessageBoxState::kSecond).focused);
    const char* path = std::getenv("VT_MESSAGE_SCREENSHOT");
    if (path && std::string(round) == "without a window manager") vt::test::SaveScreen(x, path);
    Keys(x, {XK_Right, XK_Return});
  });
  CHECK(AskYesNo(box) == 7);

  After(300, [&] { Keys(x, {XK_Return}); });
  CHECK(AskYesNo(box) == 6);

  After(300, [&] { Keys(x, {XK_Escape}); });
  CHECK(box->Execute(u"Information", u"No effective update found.", TMessageKind::mtInformation,
                     {TMessageButton::mbOK}) == 1);
  CHECK(!box->Form()->Visible());

  // A box without its skin images is drawn plain, on the screen, and a click answers it.
  auto* plain = new TVellMessageBox(host);
  plain->Loaded();
  After(500, [&] {
    CHECK(plain->Form()->Visible());
    const win::RECT r = [&] {
      win::RECT b{};
      win::GetWindowRect(plain->Form()->Handle(), &b);
      return b;
    }();
    // The plain body's light grey, below the caption band beside the text.
    CHECK(vt::test::PumpUntil([&] {
      return vt::test::ScreenPixel(x, r.right - 20, (r.top + r.bottom) / 2) == 0xFAFAFA;
    }));
    const char* path = std::getenv("VT_PLAIN_MESSAGE_SCREENSHOT");
    if (path && std::string(round) == "without a window manager") vt::test::SaveScreen(x, path);
    const gdi::Rect ok = plain->Layout().first;
    XTestFakeMotionEvent(x, -1, r.left + ok.left + 10, r.top + ok.top + 8, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
  });
  CHECK(plain->Execute(u"Vell Tarvik", u"The skin could not be loaded.", TMessageKind::mtError,
                       {TMessageButton::mbOK}) == 1);
  host->Free();
}

}  // namespace

int main() {
  return vt::test::RunOnGtk("600x400x24", [](Display* probe) {
    Run(probe, "without a window manager");
    {
      vt::test::Openbox openbox;
      CHECK(openbox.Start(probe));
      Run(probe, "under openbox");
    }
  });
}
