// A host form with a classic skinned form on it, skinned with images made here: a 40 x 64
// body split at (8, 40) and (32, 56), caption-button strips of 3 frames of 15 x 12.
#pragma once

#include "classlib/classlib_fixture.h"
#include "ui/skin/menu_fixture.h"
#include "ui/skin/vell_form.h"

namespace vt::skin::test {

class VellFormTest : public classlib::testing::ClasslibTest {
 protected:
  // A host at (100, 100) of 300 x 200 (not yet shown) and a skinned form on it, not loaded.
  void NewForm(TVellFormBtns buttons) {
    host_ = new classlib::TForm(app_);
    host_->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    host_->SetBounds(100, 100, 300, 200);
    form_ = new TVellForm(host_);
    form_->SetParent(host_);
    form_->SetFormBtns(buttons);
    form_->SetImgForm(Solid(40, 64, Px{200, 210, 220, 255}).get());
    form_->FormSplit()->SetLeft(8), form_->FormSplit()->SetTop(40);
    form_->FormSplit()->SetRight(32), form_->FormSplit()->SetBottom(56);
    for (auto set :
         {&TVellForm::SetImgBtnClose, &TVellForm::SetImgBtnSingleClose, &TVellForm::SetImgBtnMax,
          &TVellForm::SetImgBtnRestore, &TVellForm::SetImgBtnMin, &TVellForm::SetImgBtnSingleMin,
          &TVellForm::SetImgBtnMenu, &TVellForm::SetImgBtnSkin})
      (form_->*set)(Strip(3, 15, 12).get());
  }
  void LoadAndShow() {
    form_->Loaded();
    host_->Show();
  }
  const win::HeadlessBackend::NativeWindow& Native(classlib::TWinControl* c) {
    return *hb_->Native(c->Handle());
  }

  classlib::TForm* host_ = nullptr;
  TVellForm* form_ = nullptr;
};

}  // namespace vt::skin::test
