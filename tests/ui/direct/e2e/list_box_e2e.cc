// End to end on the GTK backend under a private Xvfb: a 100,000-row list box in the program's
// skin on a direct form. A click on a title sorts the rows through the header event, a click
// and a Shift-click select a range, and one wheel notch moves the list by one row. Exits
// non-zero on the first failed check.
//
// VT_LIST_SCREENSHOT=<file.png> saves the screen at the end.
#include <cstdio>
#include <string>

#include "base/text.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/png_image.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/list_box_control.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "support/gtk_session.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;
using direct::TVellDirectListBox;

namespace {

using vt::test::failures;

constexpr int kRows = 100'000;
constexpr int kHostX = 20, kHostY = 20, kListX = 20, kListY = 20;

std::unique_ptr<classlib::TPngImage> Skin(const char* name) {
  auto png = std::make_unique<classlib::TPngImage>();
  png->LoadFromFile(base::FromUtf8(std::string(VT_SKIN_DIR) + "/" + name));
  return png;
}

void Pointer(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 60);
}

void Button(Display* x, unsigned button) {
  XTestFakeButtonEvent(x, button, True, CurrentTime);
  XTestFakeButtonEvent(x, button, False, CurrentTime);
  XFlush(x);
  test::PumpUntil([] { return false; }, 60);
}

// A point of the list box on the screen.
void At(Display* x, int lx, int ly) {
  Pointer(x, kHostX + kListX + lx, kHostY + kListY + ly);
}

TVellDirectListBox* BuildList(classlib::TForm* host, direct::TVellDirectForm* form) {
  auto* bar = new direct::TVellScrollBarRes(host);
  bar->SetImgBtnLT(Skin("scrollbar/up.png").get());
  bar->SetImgBtnRB(Skin("scrollbar/down.png").get());
  bar->SetImgBack(Skin("scrollbar/back.png").get());
  bar->SetImgSlider(Skin("scrollbar/thumb.png").get());
  bar->CenterStateCount = 0;
  bar->SliderSplit()->SetTop(6), bar->SliderSplit()->SetBottom(18);
  auto* list = new TVellDirectListBox(host);
  list->SetBounds(kListX, kListY, 560, 380);
  list->SetParent(form);
  list->VerScrollRes = bar;
  list->MultiSelect = true;
  list->SetImgitem(Skin("list/item.png").get());
  list->itemsplit()->SetLeft(6), list->itemsplit()->SetRight(14);
  list->SetImgHeader(Skin("list/header.png").get());
  list->SetImgHeaderSplit(Skin("list/header_split.png").get());
  list->SetImgHeaderArrow(Skin("list/arrow.png").get());
  list->BorderColor = 0xDDD7D4;
  list->FontColorNormal = 0x28231F;
  list->FontColorOver = list->FontColorDown = 0xA83F0B;
  list->SetHaveHeader(true);
  const char16_t* titles[] = {u"Name", u"Path", u"Size", u"Type"};
  const int widths[] = {170, 200, 80, 100};
  for (int i = 0; i < 4; ++i) {
    auto column = std::make_unique<direct::TVellLbHeadItem>();
    column->Caption = titles[i];
    column->Width = widths[i];
    column->Sortable = true;
    column->AutoSize = i == 1;
    list->AddHeadItem(std::move(column));
  }
  list->BeginUpdate();
  for (int i = 0; i < kRows; ++i) {
    // Names in an order that sorting changes: the digits reversed.
    std::string digits = std::to_string(i);
    std::string name = "photo_" + std::string(digits.rbegin(), digits.rend()) + ".jpg";
    auto* item = list->AddItem();
    item->SetCaption(base::FromUtf8(name));
    item->AddSubItem()->SetText(base::FromUtf8("/home/user/Pictures/" + std::to_string(i % 97)));
    item->AddSubItem()->SetText(base::FromUtf8(std::to_string(1 + i % 900) + " KB"));
    item->AddSubItem()->SetText(u"JPEG image");
  }
  list->EndUpdate();
  list->OnHeadClickEvent = [list](classlib::TObject*, direct::TVellLbHeadItem* column, int) {
    // The state before the click picks the order, as the main window does.
    bool descending = column->SortState == 1;
    list->SortItems([descending](direct::TVellLboxItem* a, direct::TVellLboxItem* b) {
      int order = a->Caption().compare(b->Caption());
      return descending ? -order : order;
    });
  };
  return list;
}

void Run(Display* x) {
  classlib::TApplication app;
  auto* host = new classlib::TForm(&app);
  host->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  host->SetBounds(kHostX, kHostY, 600, 420);
  auto* form = new direct::TVellDirectForm(host);
  form->SetParent(host);
  auto frame = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 24, 24);
  for (int yy = 0; yy < 24; ++yy)
    for (int xx = 0; xx < 24; ++xx) {
      frame->Scanline(yy)[xx] = {0xFD, 0xFC, 0xFC, 0};
      frame->AlphaScanline(yy)[xx] = 255;
    }
  form->SetImgForm(frame.get());
  form->FormSplit()->SetLeft(8), form->FormSplit()->SetTop(8);
  form->FormSplit()->SetRight(16), form->FormSplit()->SetBottom(16);
  TVellDirectListBox* list = BuildList(host, form);
  list->Loaded();
  form->Loaded();
  host->Show();
  CHECK(test::PumpUntil([&] { return list->VerticalBar() && list->VerticalBar()->Visible(); }));

  At(x, 40, 12);  // the "Name" title
  Button(x, 1);
  CHECK(list->GetHeadItem(0)->SortState == 1);
  CHECK(list->GetItem(0)->Caption() == u"photo_0.jpg");
  CHECK(list->GetItem(1)->Caption() < list->GetItem(2)->Caption());

  At(x, 60, 22 + 2 * 22 + 11);  // the third row
  Button(x, 1);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), True, CurrentTime);
  At(x, 60, 22 + 6 * 22 + 11);  // the seventh
  Button(x, 1);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), False, CurrentTime);
  XFlush(x);
  CHECK(list->SelectedCount() == 5);
  CHECK(list->GetItem(2)->Selected && list->GetItem(6)->Selected);

  Button(x, 5);  // one notch down
  CHECK(test::PumpUntil([&] { return list->VerticalOffset() == -22; }, 2000));
  Button(x, 4);
  CHECK(test::PumpUntil([&] { return list->VerticalOffset() == 0; }, 2000));

  if (const char* path = std::getenv("VT_LIST_SCREENSHOT")) {
    test::PumpUntil([] { return false; }, 300);
    vt::test::SaveScreen(x, path);
  }
  host->Free();
}

}  // namespace

int main() {
  return vt::test::RunOnGtk("640x480x24", [](Display* probe) { Run(probe); });
}
