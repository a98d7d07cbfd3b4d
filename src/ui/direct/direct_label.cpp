#include "ui/direct/direct_label.h"

#include "classlib/messages.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/text_sprite.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

void TVellDirectTextControl::Redraw() {
  if (Designing() || !DirectForm() || DirectForm()->GetFrameBitmap()->Width() == 0) return;
  DirectForm()->DrawDirectControl(this);
}

void TVellDirectTextControl::WndProc(classlib::TMessage& message) {
  TVellDirectControl::WndProc(message);
  if (message.Msg != classlib::CM_VISIBLECHANGED || Designing() || !DirectForm()) return;
  if (Visible()) SaveBackground();
  DirectForm()->DrawDirectControl(this);
}

TVellDirectLabel::TVellDirectLabel(TComponent* owner)
    : TVellDirectTextControl(owner),
      graph_(std::make_unique<TPngImage>()),
      font_over_(std::make_unique<classlib::TFont>()),
      font_down_(std::make_unique<classlib::TFont>()) {
  SetBounds(Left(), Top(), 100, 25);
  SetParentFont(false);
}

TVellDirectLabel::~TVellDirectLabel() = default;

void TVellDirectLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Redraw();
}

void TVellDirectLabel::SetGraph(const TPngImage* png) {
  if (!AssignOwnedPng(graph_, png)) return;
  Redraw();
}

void TVellDirectLabel::SetCaption(const base::String& value) {
  if (value == caption_) return;
  caption_ = value;
  Redraw();
}

void TVellDirectLabel::SetFontOver(const classlib::TFont* font) {
  font_over_->Assign(font);
  Redraw();
}

void TVellDirectLabel::SetFontDown(const classlib::TFont* font) {
  font_down_->Assign(font);
  Redraw();
}

void TVellDirectLabel::SetWordBreak(bool value) {
  if (value == word_break_) return;
  word_break_ = value;
  Redraw();
}

const classlib::TFont& TVellDirectLabel::StateFont() const {
  return Pressed() ? *font_down_ : Hot() ? *font_over_ : *Font();
}

void TVellDirectLabel::DrawControl(TCanvas& canvas) {
  TVellDirectForm* form = DirectForm();
  if (!form || form->BackBitmap()->Width() == 0) return;
  truncated_ = false;
  if (!caption_.empty()) {
    const gdi::Font& font = StateFont().Gdi();
    TBitmap* back = form->BackBitmap();
    back->Canvas().font() = font;
    const gdi::Size extent = back->Canvas().TextExtent(caption_);
    const TRect f = FormRect();
    TRect box{0, 0, Width(), 0};
    unsigned format = gdi::DT_END_ELLIPSIS;
    if (alignment_ != TAlignment::taLeftJustify) {
      truncated_ = Width() < extent.cx && !word_break_;
      format |= alignment_ == TAlignment::taRightJustify
                    ? gdi::DT_RIGHT | gdi::DT_SINGLELINE
                    : gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    } else {
      box.left = 2;
      if (graph_->Width() > 0) {
        box.left += graph_->Width() + 2;
        canvas.Draw(f.left + 2, f.top + (Height() - graph_->Height()) / 2, *graph_);
      }
      box.right = box.left + extent.cx;
      if (box.right > Width() - 2) {
        box.right = Width() - 2;
        truncated_ = !word_break_;
      }
      format |= word_break_ ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
    }
    box.top = word_break_ ? 0 : std::max(0, (Height() - extent.cy) / 2);
    box.bottom = box.top + extent.cy;
    if (word_break_ || box.bottom > Height()) box.bottom = Height();
    text_rect_ = box.Offset(f.left, f.top);
    if (auto sprite = TextSprite(back, text_rect_, caption_, font, format))
      skin::AlphaBlendBitmapOnCanvas(sprite.get(), canvas, text_rect_);
  }
  hint_.Follow(*this, truncated_, caption_);
}

TVellDirectColorLabel::TVellDirectColorLabel(TComponent* owner) : TVellDirectTextControl(owner) {
  SetStateRedraw(false);
  SetBounds(Left(), Top(), 100, 25);
  SetParentFont(false);
}

void TVellDirectColorLabel::AddText(const base::String& text, const TFontInfo& info) {
  if (text.empty()) return;
  texts_.push_back(text);
  infos_.push_back(info);
  Redraw();
}

void TVellDirectColorLabel::Clear() {
  texts_.clear();
  infos_.clear();
  Redraw();
}

base::String TVellDirectColorLabel::GetText() const {
  base::String out;
  for (const base::String& text : texts_) out += text;
  return out;
}

void TVellDirectColorLabel::DrawControl(TCanvas& canvas) {
  TVellDirectForm* form = DirectForm();
  run_rects_.clear();
  if (!form || form->BackBitmap()->Width() == 0 || texts_.empty()) return;
  TBitmap* back = form->BackBitmap();
  truncated_ = false;
  int x = 2;
  for (size_t i = 0; i < texts_.size() && !truncated_; ++i) {
    classlib::TFont font;
    font.SetColor(infos_[i].Color);
    font.SetName(infos_[i].Name);
    font.SetStyle(infos_[i].Style);
    font.SetSize(infos_[i].Size);
    back->Canvas().font() = font.Gdi();
    const gdi::Size extent = back->Canvas().TextExtent(texts_[i]);
    TRect box{x < 0 ? 2 : x, 0, 0, 0};
    truncated_ = x < 0;
    box.right = box.left + extent.cx;
    if (box.right > Width() - 2) box.right = Width() - 2, truncated_ = true;
    x = box.right;
    box.top = std::max(0, (Height() - extent.cy) / 2);
    box.bottom = std::min(box.top + extent.cy, Height());
    box = box.Offset(FormRect().left, FormRect().top);
    run_rects_.push_back(box);
    if (auto sprite = TextSprite(back, box, texts_[i], font.Gdi(),
                                 gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS))
      skin::AlphaBlendBitmapOnCanvas(sprite.get(), canvas, box);
  }
  hint_.Follow(*this, truncated_, GetText());
}

}  // namespace vt::direct
