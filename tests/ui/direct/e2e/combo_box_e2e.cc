// End to end on the GTK backend under a private Xvfb: an editable combo box in the program's
// skin, built from a form resource. Keys typed with XTest reach its edit, and so does a
// character composed by GTK's own input method (Ctrl+Shift+U and a code point); the pointer
// opens the drop-down, which shows on the screen without taking the activation, lights a row
// and chooses it, with the box's events in their order; a drive box ticks a check box and
// closes on a press on the form, and another program taking the focus closes a drop-down.
// All of it without a window manager and under openbox. Exits non-zero on the first failed
// check.
//
// VT_COMBO_SCREENSHOT=<file.png> saves the screen while the drop-down is open.
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "classlib/png_image.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/direct_classes.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/scroll_bar_control.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using direct::TVellDirectCombobox;

namespace {

using vt::test::failures;

constexpr int kHostX = 20, kHostY = 20;

// The box as the main window's keyword box is dressed; the skin's header gives the settings.
constexpr char kComboForm[] = R"(object FrmCombo: TForm
  BorderStyle = bsNone
  object VellDirectForm1: TVellDirectForm
    Align = alClient
    AlphaWidth = 8
    FormSplit.Left = 20
    FormSplit.Top = 40
    FormSplit.Right = 28
    FormSplit.Bottom = 48
    ImgForm = 'form/frame.png'
    object cbbkeyword: TVellDirectCombobox
      Left = 30
      Top = 50
      Width = 260
      Font.Name = 'DejaVu Sans'
      Font.Size = 9
      CanInput = True
      ImgEditInput = 'controls/caret.png'
      BtnOffSet = 4
      ExtraBtnHint = 'Clear'
      ImgBox = 'controls/edit.png'
      Boxsplit.Left = 6
      Boxsplit.Right = 34
      ImgBtn = 'combo/button.png'
      ImgExtraBtn = 'combo/clear.png'
      Imgitem = 'list/item.png'
      ItemStateCount = 2
      itemsplit.Left = 6
      itemsplit.Right = 14
      ImgCheck = 'list/check.png'
      ImgForm = 'combo/drop.png'
      AlphaWidth = 3
      Formsplit.Left = 11
      Formsplit.Top = 11
      Formsplit.Right = 19
      Formsplit.Bottom = 19
      ShowitemCount = 6
      FontColorNormal = $0028231F
      FontColorOver = $0028231F
      FontColorDown = $0028231F
      FontItemColorNormal = $0028231F
      FontItemColorOver = $00A83F0B
      FontItemColorDown = $00A83F0B
    end
    object cbbDrive: TVellDirectCombobox
      Left = 30
      Top = 255
      Width = 260
      Font.Name = 'DejaVu Sans'
      Font.Size = 9
      ShowCheckBox = True
      BtnOffSet = 4
      ImgBox = 'controls/edit.png'
      Boxsplit.Left = 6
      Boxsplit.Right = 34
      ImgBtn = 'combo/button.png'
      Imgitem = 'list/item.png'
      ItemStateCount = 2
      itemsplit.Left = 6
      itemsplit.Right = 14
      ImgCheck = 'list/check.png'
      ImgForm = 'combo/drop.png'
      AlphaWidth = 3
      Formsplit.Left = 11
      Formsplit.Top = 11
      Formsplit.Right = 19
      Formsplit.Bottom = 19
      ShowitemCount = 24
      FontColorNormal = $0028231F
      FontColorOver = $0028231F
      FontColorDown = $0028231F
      FontItemColorNormal = $0028231F
      FontItemColorOver = $00A83F0B
      FontItemColorDown = $00A83F0B
    end
  end
end
)";

std::unique_ptr<classlib::TPngImage> Skin(const char* name) {
  auto png = std::make_unique<classlib::TPngImage>();
  png->LoadFromFile(base::FromUtf8(std::string(VT_SKIN_DIR) + "/" + name));
  return png;
}

void Settle(int ms = 60) {
  test::PumpUntil([] { return false; }, ms);
}

void Pointer(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XFlush(x);
  Settle();
}

void Click(Display* x) {
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  Settle();
}

void Key(Display* x, KeySym sym, bool down) {
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
  XFlush(x);
}

void Tap(Display* x, KeySym sym) {
  Key(x, sym, true);
  Key(x, sym, false);
  Settle(30);
}

// A point of a control on the screen, wherever a window manager put the window.
void At(Display* x, classlib::TControl* control, int cx, int cy) {
  const classlib::TPoint p = control->ClientToScreen({cx, cy});
  Pointer(x, p.x, p.y);
}

// Red, green and blue apart by no more than `tolerance`.
bool Near(uint32_t pixel, uint32_t rgb, int tolerance = 6) {
  for (int shift : {0, 8, 16}) {
    const int a = (pixel >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

TVellDirectCombobox* Build(classlib::TForm* host, std::vector<std::string>& log) {
  classlib::ReadComponentText(*host, kComboForm, "combo.form");
  auto* box = dynamic_cast<TVellDirectCombobox*>(host->FindComponent(u"cbbkeyword"));
  if (!box) return nullptr;
  auto* bar = new direct::TVellScrollBarRes(host);
  bar->SetImgBtnLT(Skin("scrollbar/up.png").get());
  bar->SetImgBtnRB(Skin("scrollbar/down.png").get());
  bar->SetImgBack(Skin("scrollbar/back.png").get());
  bar->SetImgSlider(Skin("scrollbar/thumb.png").get());
  bar->CenterStateCount = 0;
  bar->SliderSplit()->SetTop(6), bar->SliderSplit()->SetBottom(18);
  box->SetVerScrollRes(bar);
  for (const char16_t* caption :
       {u"Images", u"Audio", u"Video", u"Documents", u"Archives", u"Mail", u"Programs", u"Fonts"}) {
    auto* item = box->AddItem();
    item->Caption = caption;
    item->OnClick = [&log](classlib::TObject* sender) {
      auto* clicked = dynamic_cast<direct::TVellCboxItem*>(sender);
      log.push_back("click " + (clicked ? base::ToUtf8(clicked->Caption) : std::string("?")));
    };
  }
  box->OnItemClick = [&log, box](classlib::TObject*, direct::TVellCboxItem* item) {
    log.push_back("item " + base::ToUtf8(item->Caption) + " text " + base::ToUtf8(box->Text()));
  };
  box->OnChange = [&log](classlib::TObject* sender) {
    auto* item = dynamic_cast<direct::TVellCboxItem*>(sender);
    log.push_back("change " + (item ? base::ToUtf8(item->Caption) : std::string("?")));
  };
  return box;
}

void TypeIntoTheEdit(Display* x, TVellDirectCombobox* box) {
  At(x, box, 60, 13);
  Click(x);
  CHECK(test::PumpUntil([&] { return box->Edit() && box->Edit()->Focused(); }));
  for (KeySym k : {XK_k, XK_e, XK_y}) Tap(x, k);
  CHECK(test::PumpUntil([&] { return box->Text() == u"key"; }));
  // GTK's own input method composes a code point typed after Ctrl+Shift+U.
  Key(x, XK_Control_L, true);
  Key(x, XK_Shift_L, true);
  Tap(x, XK_u);
  Key(x, XK_Shift_L, false);
  Key(x, XK_Control_L, false);
  for (KeySym k : {XK_4, XK_e, XK_2, XK_d, XK_space}) Tap(x, k);
  const bool composed = test::PumpUntil([&] { return box->Text() == u"key\u4E2D"; }, 2000);
  std::fprintf(stderr, "input method: %s\n",
               composed ? "U+4E2D composed into the edit" : "no composition arrived");
  CHECK(composed);
}

void ChooseARow(Display* x, TVellDirectCombobox* box, classlib::TForm* host,
                std::vector<std::string>& log, bool screenshot) {
  const classlib::TRect btn = box->BtnRect();
  At(x, box, btn.left + btn.Width() / 2, btn.top + btn.Height() / 2);
  Click(x);
  CHECK(test::PumpUntil([&] { return box->DroppedDown(); }));
  direct::TVellListForm* drop = box->DropDownWindow();
  if (!drop) return;
  CHECK(drop->Top() == box->ClientToScreen({0, box->Height()}).y);
  CHECK(win::GetActiveWindow() == host->Handle());
  // The press on the button took the focus to the box itself, and the drop-down left it there.
  CHECK(box->Focused());
  CHECK(box->ScrollBar() && box->ScrollBar()->Visible());
  // Row 5 ("Mail") lights up under the pointer.
  const classlib::TRect row = box->GetItem(5)->ItemRect;
  Pointer(x, drop->Left() + row.left + 40, drop->Top() + row.top + 11);
  CHECK(test::PumpUntil([&] { return box->HotItem() == box->GetItem(5); }));
  // The hot tint of the accent, once the drop-down's new picture is on the screen.
  CHECK(test::PumpUntil([&] {
    return Near(test::ScreenPixel(x, drop->Left() + row.left + 4, drop->Top() + row.top + 4),
                0xE3EBFB);
  }));
  CHECK(Near(test::ScreenPixel(x, drop->Left() + row.left + 4, drop->Top() + row.top - 1),
             0xFCFCFD));
  if (const char* path = std::getenv("VT_COMBO_SCREENSHOT"); path && screenshot)
    vt::test::SaveScreen(x, path);
  log.clear();
  Click(x);
  CHECK(test::PumpUntil([&] { return !box->DroppedDown(); }));
  CHECK((log == std::vector<std::string>{"item Mail text Mail", "change Mail", "click Mail"}));
  CHECK(box->Text() == u"Mail");
  CHECK(box->GetIndex() == 5);
  CHECK(box->Edit()->Text() == u"Mail");
  // The drop-down is gone from the screen: the form's body shows there again.
  CHECK(test::PumpUntil([&] {
    return Near(test::ScreenPixel(x, drop->Left() + row.left + 4, drop->Top() + row.top + 4),
                0xFCFCFD);
  }));
}

// The drive box: a click anywhere opens it, a check box ticks without closing it, and a press
// elsewhere on the form closes it.
void TickADrive(Display* x, classlib::TForm* host, std::vector<std::string>& log, bool screenshot) {
  auto* box = dynamic_cast<TVellDirectCombobox*>(host->FindComponent(u"cbbDrive"));
  CHECK(box != nullptr);
  if (!box) return;
  for (const char16_t* caption : {u"C:\\", u"D:\\", u"E:\\"}) box->AddItem()->Caption = caption;
  box->GetItem(0)->Checked = true;
  box->SetText(u"Local Hard Drives(C:\\ )");
  box->OnItemCheck = [&log](classlib::TObject*, direct::TVellCboxItem* item) {
    log.push_back("check " + base::ToUtf8(item->Caption) + (item->Checked ? " on" : " off"));
  };
  box->Redraw();
  log.clear();
  At(x, box, 80, 13);
  Click(x);
  CHECK(test::PumpUntil([&] { return box->DroppedDown(); }));
  direct::TVellListForm* drop = box->DropDownWindow();
  if (!drop) return;
  const classlib::TRect check = box->GetItem(1)->CheckRect;
  Pointer(x, drop->Left() + check.left + 7, drop->Top() + check.top + 7);
  Click(x);
  CHECK((log == std::vector<std::string>{"check D:\\ on"}));
  CHECK(box->DroppedDown());
  // The ticked box is filled with the accent, once the drop-down's new picture is on the screen.
  CHECK(test::PumpUntil([&] {
    return Near(test::ScreenPixel(x, drop->Left() + check.left + 10, drop->Top() + check.top + 10),
                0x2F6FEB, 12);
  }));
  if (const char* path = std::getenv("VT_COMBO_CHECK_SCREENSHOT"); path && screenshot)
    vt::test::SaveScreen(x, path);
  At(x, host, 330, 150);  // the form's body
  Click(x);
  CHECK(test::PumpUntil([&] { return !box->DroppedDown(); }));
  CHECK(box->GetItem(1)->Checked);
}

// Another program takes the keyboard focus while the drop-down is open: it closes.
void SwitchAway(Display* x, TVellDirectCombobox* box) {
  const classlib::TRect btn = box->BtnRect();
  At(x, box, btn.left + btn.Width() / 2, btn.top + btn.Height() / 2);
  Click(x);
  CHECK(test::PumpUntil([&] { return box->DroppedDown(); }));
  Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 500, 400, 60, 40, 0, 0, 0);
  XMapWindow(x, other);
  XSync(x, False);
  Settle(200);
  XSetInputFocus(x, other, RevertToParent, CurrentTime);
  XSync(x, False);
  CHECK(test::PumpUntil([&] { return !box->DroppedDown(); }, 3000));
  XDestroyWindow(x, other);
  XSync(x, False);
}

void Run(Display* x, bool under_wm) {
  std::fprintf(stderr, "%s\n", under_wm ? "under openbox" : "without a window manager");
  classlib::TApplication app;
  direct::RegisterDirectClasses();
  auto* host = new classlib::TForm(&app);
  host->SetBounds(kHostX, kHostY, 360, 300);
  std::vector<std::string> log;
  TVellDirectCombobox* box = Build(host, log);
  CHECK(box != nullptr);
  if (!box) return;
  host->Show();
  CHECK(test::PumpUntil(
      [&] { return host->HandleAllocated() && win::IsWindowVisible(host->Handle()); }));
  Settle(200);
  TypeIntoTheEdit(x, box);
  ChooseARow(x, box, host, log, !under_wm);
  TickADrive(x, host, log, !under_wm);
  SwitchAway(x, box);
  host->Free();
  Settle(200);
}

}  // namespace

int main() {
  XInitThreads();
  // GTK's built-in input method, whatever the machine's settings say.
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  test::Xvfb xvfb;
  if (!xvfb.Start("640x480x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!win::InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Run(probe, false);
  {
    test::Openbox openbox;
    if (!openbox.Start(probe)) {
      std::fprintf(stderr, "could not start openbox\n");
      ++failures;
    } else {
      Run(probe, true);
    }
    win::ShutdownWindowSystem();
  }
  XCloseDisplay(probe);
  return vt::test::ReportChecks();
}
