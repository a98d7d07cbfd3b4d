/*
 * Paints a panel's background from a solid colour, a whole picture or a picture cut in three.
 * UpdateBuffer prepares the colour or the parts, and DrawControl only stretches what it finds
 * ready. Loaded prepares them once at run time; a colour or visibility change prepares them again
 * and has the form redraw the panel.
 */
#include "ui/direct/direct_panel.h"

#include "classlib/messages.h"
#include "ui/direct/direct_form.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

TVellDirectPanel::TVellDirectPanel(TComponent* owner)
    : TVellDirectParentControl(owner),
      img_back_(std::make_unique<TPngImage>()),
      img_split_(std::make_unique<skin::TVellPadding>()) {
  SetBounds(Left(), Top(), 300, 200);
  SetStateRedraw(false);
}

TVellDirectPanel::~TVellDirectPanel() = default;

void TVellDirectPanel::SetImgBack(const TPngImage* png) {
  // Passing the panel's own picture back changes nothing. Otherwise only the source picture
  // changes here; colour_ and the three parts stay as the last UpdateBuffer left them.
  if (png == img_back_.get()) return;
  if (png)
    img_back_->Assign(png);
  else
    img_back_ = std::make_unique<TPngImage>();
}

void TVellDirectPanel::UpdateBuffer() {
  // Old results go first, because DrawControl chooses its path by which of these pointers are set.
  colour_.reset();
  first_.reset(), middle_.reset(), last_.reset();
  if (img_back_->Width() == 0) {
    colour_ = skin::CreateSolidPng(Width(), Height(), Color(), Alpha());
    return;
  }
  if (!img_back_->HasAlpha()) img_back_->CreateAlpha();
  const skin::TVellPadding& s = *img_split_;
  // The paddings act as a range: Left 10 and Right 90 choose the horizontal cut. If neither pair
  // is in rising order there are no parts, and the picture is stretched whole.
  if (s.Left() < s.Right())
    skin::SplitPngHorz3(img_back_.get(), s.Left(), s.Right(), skin::kNoTintColor, 255, first_,
                        middle_, last_);
  else if (s.Top() < s.Bottom())
    skin::SplitPngVert3(img_back_.get(), s.Top(), s.Bottom(), skin::kNoTintColor, 255, first_,
                        middle_, last_);
}

void TVellDirectPanel::DrawControl(TCanvas& canvas) {
  const TRect r = FormRect();
  const int w = Width(), h = Height();
  if (colour_ && colour_->Width() > 0) {
    if (Alpha() != 0) canvas.StretchDraw(r, *colour_);
    return;
  }
  if (!first_ || !middle_ || !last_) {
    if (img_back_->Width() > 0) canvas.StretchDraw(r, *img_back_);
    return;
  }
  if (img_split_->Left() == img_split_->Right()) {
    // The end parts keep their height and the middle takes the rest: with height 200 and ends of
    // 20 and 30 it spans 20 to 170.
    const int fh = first_->Height(), lh = last_->Height();
    canvas.StretchDraw({r.left, r.top, r.left + w, r.top + fh}, *first_);
    canvas.StretchDraw({r.left, r.top + fh, r.left + w, r.top + h - lh}, *middle_);
    canvas.StretchDraw({r.left, r.top + h - lh, r.left + w, r.top + h}, *last_);
  } else {
    // Here the ends keep their width and only the middle stretches sideways; each part keeps its
    // own height, whatever the panel's height is.
    const int fw = first_->Width(), lw = last_->Width();
    canvas.StretchDraw({r.left, r.top, r.left + fw, r.top + first_->Height()}, *first_);
    canvas.StretchDraw({r.left + fw, r.top, r.left + w - lw, r.top + middle_->Height()}, *middle_);
    canvas.StretchDraw({r.left + w - lw, r.top, r.left + w, r.top + last_->Height()}, *last_);
  }
}

void TVellDirectPanel::Loaded() {
  TVellDirectParentControl::Loaded();
  if (Designing() || loaded_) return;
  UpdateBuffer();
  loaded_ = true;
}

void TVellDirectPanel::WndProc(classlib::TMessage& message) {
  TVellDirectParentControl::WndProc(message);
  if (message.Msg != classlib::CM_COLORCHANGED && message.Msg != classlib::CM_VISIBLECHANGED)
    return;
  TVellDirectForm* form = DirectForm();
  if (Designing() || !form || form->BackBitmap()->Width() == 0) return;
  // The solid picture has the colour and alpha built in, so it must be remade before the form
  // draws the panel.
  UpdateBuffer();
  form->DrawParentControl(this);
}

}  // namespace vt::direct
