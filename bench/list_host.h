// A list box in a shown, skinned form on the headless window system, as the benchmarks that paint
// a list use it: a 1040 x 680 form, a 1000 x 600 list with a vertical bar, plain one-colour skin
// images. The list has no columns yet.
#pragma once

#include "classlib/application.h"
#include "classlib/form.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/list_box_control.h"

namespace vt::bench {

// A strip of `count` frames of one colour each.
inline skin::PngPtr Strip(int count, int w, int h, uint8_t shade) {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w * count, h);
  for (int y = 0; y < h; ++y) {
    classlib::TPngPixel* row = png->Scanline(y);
    for (int x = 0; x < w * count; ++x) row[x] = {shade, shade, shade, 0};
    for (int x = 0; x < w * count; ++x) png->AlphaScanline(y)[x] = 255;
  }
  return png;
}

struct ListHost {
  classlib::TForm* host = nullptr;
  direct::TVellDirectForm* form = nullptr;
  direct::TVellDirectListBox* list = nullptr;

  explicit ListHost(classlib::TApplication& app) {
    host = new classlib::TForm(&app);
    host->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    host->SetBounds(0, 0, 1040, 680);
    form = new direct::TVellDirectForm(host);
    form->SetParent(host);
    form->SetImgForm(Strip(1, 24, 24, 250).get());
    form->FormSplit()->SetLeft(8), form->FormSplit()->SetTop(8);
    form->FormSplit()->SetRight(16), form->FormSplit()->SetBottom(16);
    auto* res = new direct::TVellScrollBarRes(host);
    res->SetImgBtnLT(Strip(4, 15, 15, 120).get());
    res->SetImgBtnRB(Strip(4, 15, 15, 120).get());
    res->SetImgBack(Strip(2, 15, 8, 200).get());
    res->SetImgSlider(Strip(4, 15, 12, 90).get());
    res->SliderSplit()->SetTop(4), res->SliderSplit()->SetBottom(8);
    list = new direct::TVellDirectListBox(host);
    list->SetBounds(20, 40, 1000, 600);
    list->SetParent(form);
    list->VerScrollRes = res;
    list->SetImgitem(Strip(2, 12, 22, 230).get());
    list->itemsplit()->SetLeft(4), list->itemsplit()->SetRight(8);
    list->SetImgHeader(Strip(4, 12, 24, 240).get());
    list->SetHaveHeader(true);
  }

  // Once the columns and rows are in: the form and list loaded and the form shown.
  void Show() {
    form->Loaded();
    list->Loaded();
    host->Show();
  }
};

}  // namespace vt::bench
