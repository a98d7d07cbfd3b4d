// A direct form on a shown borderless host, with skins made here so that every pixel is
// known: a 24 x 24 frame split at (8, 8) and (16, 16) whose nine regions each have their own
// colour, caption-button strips of three 10 x 8 frames, and test controls that paint one solid
// colour per state.
#pragma once

#include <string>

#include "base/dispatcher.h"
#include "classlib/classlib_fixture.h"
#include "ui/direct/direct_form.h"
#include "ui/skin/skin_images.h"

namespace vt::direct::test {

using skin::PngPtr;
using skin::test::At;
using skin::test::Px;
using skin::test::Set;
using skin::test::Solid;

// The colour of region (col, row) of the frame, 0..2 each way.
inline Px RegionColour(int col, int row) {
  return {40 + 60 * col, 40 + 60 * row, 200, 255};
}

inline PngPtr FramePng() {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) Set(*png, x, y, RegionColour(x / 8, y / 8));
  return png;
}

// Three frames (normal, over, down) of one shade each, told apart by `base`.
inline PngPtr ButtonStrip(int base) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 30, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 30; ++x) Set(*png, x, y, Px{base + x / 10, 10 * (x / 10), 0, 255});
  return png;
}

inline constexpr Px kNormal{255, 0, 0, 255}, kHot{0, 255, 0, 255}, kDown{0, 0, 255, 255};

// A windowless control in red, green when hot, blue when pressed.
class TSolidControl : public TVellDirectControl {
 public:
  using TVellDirectControl::TVellDirectControl;
  void DrawControl(TCanvas& canvas) override {
    ++draws;
    const Px c = Pressed() ? kDown : Hot() ? kHot : kNormal;
    canvas.FillRect(FormRect(), gdi::MakeRgb(c.r, c.g, c.b));
  }
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  int draws = 0;
};

// A windowed control in grey.
class TSolidPanel : public TVellDirectParentControl {
 public:
  using TVellDirectParentControl::TVellDirectParentControl;
  void DrawControl(TCanvas& canvas) override {
    ++draws;
    canvas.FillRect(FormRect(), gdi::MakeRgb(128, 128, 128));
  }
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void UpdateBuffer() override { ++buffers; }
  int draws = 0;
  int buffers = 0;
};

class DirectTest : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    host_ = new classlib::TForm(app_);
    host_->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    host_->SetBounds(100, 100, 200, 150);
    form_ = new TVellDirectForm(host_);
    form_->SetParent(host_);
    form_->SetImgForm(FramePng().get());
    form_->FormSplit()->SetLeft(8), form_->FormSplit()->SetTop(8);
    form_->FormSplit()->SetRight(16), form_->FormSplit()->SetBottom(16);
    form_->SetImgBtnClose(ButtonStrip(100).get());
    form_->SetImgBtnSingleClose(ButtonStrip(110).get());
    form_->SetImgBtnMax(ButtonStrip(120).get());
    form_->SetImgBtnRestore(ButtonStrip(130).get());
    form_->SetImgBtnMin(ButtonStrip(140).get());
    form_->SetImgBtnSingleMin(ButtonStrip(150).get());
    form_->SetImgBtnMenu(ButtonStrip(160).get());
    form_->SetImgBtnSkin(ButtonStrip(170).get());
  }

  // Ends loading and shows the host, which composes everything once.
  void Show() {
    form_->Loaded();
    host_->Show();
    Settle();
  }
  void Settle() { base::Dispatcher::Main().ProcessMessages(); }

  TSolidControl* Control(classlib::TWinControl* parent, TRect r) {
    auto* c = new TSolidControl(host_);
    c->SetBounds(r.left, r.top, r.Width(), r.Height());
    c->SetParent(parent);
    return c;
  }
  TSolidPanel* Panel(classlib::TWinControl* parent, TRect r) {
    auto* p = new TSolidPanel(host_);
    p->SetBounds(r.left, r.top, r.Width(), r.Height());
    p->SetParent(parent);
    return p;
  }

  int Pushes() const { return hb_->Native(host_->Handle())->presents; }
  Px Back(int x, int y) { return At(*form_->BackBitmap(), x, y); }
  // The bytes of a rectangle of the back bitmap.
  std::string Bytes(TRect r) {
    std::string out;
    const TBitmap& b = *form_->BackBitmap();
    for (int y = r.top; y < r.bottom; ++y)
      out.append(reinterpret_cast<const char*>(b.Scanline(y) + 4 * r.left), 4 * r.Width());
    return out;
  }
  // Pointer at a point of the direct form.
  void MoveTo(int x, int y) { hb_->MoveMouse(host_->Left() + x, host_->Top() + y); }

  classlib::TForm* host_ = nullptr;
  TVellDirectForm* form_ = nullptr;
};

}  // namespace vt::direct::test
