// A list box of 200 x 150 on a shown direct form, with skins made here: 4-frame check boxes of
// 10 x 10, a two-frame row strip (hot, selected) and a vertical scroll-bar resource.
#pragma once

#include "direct_fixture.h"
#include "ui/direct/list_box_control.h"

namespace vt::direct::test {

// A strip of `count` frames, each `w` x `h` and one solid colour: frame i is (10 + i, base, 0).
inline PngPtr Strip(int count, int w, int h, int base) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w * count, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * count; ++x) Set(*png, x, y, Px{10 + x / w, base, 0, 255});
  return png;
}

inline TVellScrollBarRes* BarSkin(TComponent* owner) {
  auto* res = new TVellScrollBarRes(owner);
  res->SetImgBtnLT(Strip(4, 12, 12, 50).get());
  res->SetImgBtnRB(Strip(4, 12, 12, 60).get());
  res->SetImgBack(Strip(2, 12, 4, 70).get());
  res->SetImgSlider(Strip(4, 12, 6, 80).get());
  res->SliderSplit()->SetTop(2), res->SliderSplit()->SetBottom(4);
  return res;
}

class ListBoxTest : public DirectTest {
 protected:
  static constexpr int kLeft = 10, kTop = 40;

  void SetUp() override {
    DirectTest::SetUp();
    host_->SetBounds(100, 100, 300, 250);
    list_ = new TVellDirectListBox(host_);
    list_->SetBounds(kLeft, kTop, 200, 150);
    list_->SetParent(form_);
    list_->VerScrollRes = BarSkin(host_);
    list_->SetImgCheck(Strip(4, 10, 10, 90).get());
    list_->SetImgitem(Strip(2, 8, 22, 100).get());
    list_->OnItemClick = [this](classlib::TObject*, TVellLboxItem* item) {
      clicks_.push_back(item);
    };
  }
  void Start() {
    list_->Loaded();
    Show();
  }
  void Fill(int count) {
    list_->BeginUpdate();
    for (int i = 0; i < count; ++i) list_->AddItem()->SetCaption(base::IntToStr(i));
    list_->EndUpdate();
  }
  TVellLbHeadItem* Column(int width, bool sortable = false) {
    auto column = std::make_unique<TVellLbHeadItem>();
    column->Width = width;
    column->Sortable = sortable;
    return list_->AddHeadItem(std::move(column));
  }
  // The pointer at a point of the list box.
  void MoveIn(int x, int y) { MoveTo(kLeft + x, kTop + y); }
  void ClickIn(int x, int y, int button = 0) {
    MoveIn(x, y);
    hb_->Press(button);
    hb_->Release(button);
  }
  // The middle of row i of an unscrolled list without a header.
  int RowY(int i) { return list_->GetItem(i)->ItemRect.top + 11; }

  TVellDirectListBox* list_ = nullptr;
  std::vector<TVellLboxItem*> clicks_;
};

}  // namespace vt::direct::test
