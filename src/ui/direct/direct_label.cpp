/*
 * Draws text onto the form without a window of its own, as one caption or as a row of runs in
 * different fonts. Setters store a value and call Redraw, which has the form draw the control.
 * Both DrawControl methods measure text on the form's back bitmap, place a box in label
 * coordinates, shift it by FormRect, then blend a text sprite onto the canvas. Along the way they
 * set truncated_, which decides with the full text what hint_ is given.
 */
#include "ui/direct/direct_label.h"

#include <algorithm>

#include "classlib/bitmap.h"
#include "classlib/messages.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/text_sprite.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

void TVellDirectTextControl::Redraw() {
  // Until the form has a frame bitmap with a width there is nothing to draw into, so setters
  // called earlier just store their value.
  if (Designing() || !DirectForm() || DirectForm()->GetFrameBitmap()->Width() == 0) return;
  DirectForm()->DrawDirectControl(this);
}

void TVellDirectTextControl::WndProc(classlib::TMessage& message) {
  TVellDirectControl::WndProc(message);
  if (message.Msg != classlib::CM_VISIBLECHANGED || Designing() || !DirectForm()) return;
  // The background is saved before the control is drawn, as otherwise its own text would be saved
  // with it. When the control is being hidden, the save is skipped and the earlier background
  // stays.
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
  // The font object itself stays and takes over the settings, so a pointer from FontOver remains
  // valid.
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
  // Pressed is tested first, so a control both pressed and hot uses the press font.
  return Pressed() ? *font_down_ : Hot() ? *font_over_ : *Font();
}

void TVellDirectLabel::DrawControl(TCanvas& canvas) {
  TVellDirectForm* form = DirectForm();
  if (!form || form->BackBitmap()->Width() == 0) return;
  truncated_ = false;
  if (!caption_.empty()) {
    const gdi::Font& font = StateFont().Gdi();
    TBitmap* back = form->BackBitmap();
    // The extent must be measured in the font the sprite is drawn with, or the box and the
    // truncation test would not match the text.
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
      // The graph belongs to the left-aligned layout and needs a caption. One 16 pixels wide moves
      // the text start from 2 to 20.
      if (graph_->Width() > 0) {
        box.left += graph_->Width() + 2;
        canvas.Draw(f.left + 2, f.top + (Height() - graph_->Height()) / 2, *graph_);
      }
      box.right = box.left + extent.cx;
      // Two pixels stay free at the right. In a label 70 wide, text from 20 with an extent of 60
      // would end at 80, so it is held to 68 and counts as truncated.
      if (box.right > Width() - 2) {
        box.right = Width() - 2;
        truncated_ = !word_break_;
      }
      format |= word_break_ ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
    }
    // A single line is centred: height 25 and text height 13 give a top of 6. Text taller than the
    // label starts at 0 and its box is cut at the bottom.
    box.top = word_break_ ? 0 : std::max(0, (Height() - extent.cy) / 2);
    box.bottom = box.top + extent.cy;
    if (word_break_ || box.bottom > Height()) box.bottom = Height();
    text_rect_ = box.Offset(f.left, f.top);
    if (auto sprite = TextSprite(back, text_rect_, caption_, font, format))
      skin::AlphaBlendBitmapOnCanvas(sprite.get(), canvas, text_rect_);
  }
  // This also runs for an empty caption, with truncated_ false, so the hint follows that change
  // too.
  hint_.Follow(*this, truncated_, caption_);
}

TVellDirectColorLabel::TVellDirectColorLabel(TComponent* owner) : TVellDirectTextControl(owner) {
  SetStateRedraw(false);
  SetBounds(Left(), Top(), 100, 25);
  SetParentFont(false);
}

void TVellDirectColorLabel::AddText(const base::String& text, const TFontInfo& info) {
  if (text.empty()) return;
  // texts_ and infos_ are parallel: run i has its text in one and its look in the other, so they
  // must grow and clear together.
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

classlib::TFont TVellDirectColorLabel::RunFont(size_t run) const {
  classlib::TFont font;
  font.SetColor(infos_[run].Color);
  font.SetName(infos_[run].Name);
  font.SetStyle(infos_[run].Style);
  font.SetSize(infos_[run].Size);
  return font;
}

void TVellDirectColorLabel::SetWordWrap(bool value) {
  if (value == word_wrap_) return;
  word_wrap_ = value;
  Redraw();
}

// Each word keeps the blanks after it; a line breaks before a word that would pass the right
// edge, and blanks at the start of a new line are dropped. A word wider than a whole line is
// cut there. One line is centred on the label's height, as the unwrapped row; more are stacked
// from the top.
std::vector<TVellDirectColorLabel::Piece> TVellDirectColorLabel::WrappedPieces(
    TCanvas& measure, int& height, size_t& lines) const {
  std::vector<Piece> pieces;
  // line_of and cy_of run parallel to pieces. line_heights starts with one line of height 0, so
  // back() is valid even without text.
  std::vector<int> line_of, cy_of, line_heights{0};
  // The minimum of 3 keeps the edge to the right of the start at 2, so a very narrow label gives
  // no box of negative width.
  const int right = std::max(3, Width() - 2);
  int x = 2;
  for (size_t i = 0; i < texts_.size(); ++i) {
    measure.font() = RunFont(i).Gdi();
    const base::String& text = texts_[i];
    for (size_t pos = 0; pos < text.size();) {
      // The inner searches skip leading blanks and find the blank after the word; the outer one
      // finds the next word. "ab  cd" gives "ab  " and then "cd". A run of blanks alone is taken
      // whole.
      size_t end = text.find_first_not_of(u' ', text.find(u' ', text.find_first_not_of(u' ', pos)));
      if (end == base::String::npos) end = text.size();
      base::String word = text.substr(pos, end - pos);
      pos = end;
      const size_t kept = word.find_last_not_of(u' ');
      // Trailing blanks are left out of the width, so they can't push a word that fits onto the
      // next line.
      const int inked =
          kept == base::String::npos ? 0 : measure.TextWidth(word.substr(0, kept + 1));
      // The test for x above 2 keeps a line's first word where it is, however wide. Words are
      // split run by run, so a line can also break between two runs with no blank between them.
      if (x > 2 && x + inked > right) {
        line_heights.push_back(0);
        x = 2;
        if (kept == base::String::npos) continue;
        word.erase(0, word.find_first_not_of(u' '));
      }
      const gdi::Size extent = measure.TextExtent(word);
      const int line = static_cast<int>(line_heights.size()) - 1;
      // Only a line's first word can reach past its end: it is drawn cut, with an ellipsis.
      const bool cut = x + inked > right;
      // Words of the same run on the same line join one piece, so a run has one piece for each
      // line it touches.
      if (!pieces.empty() && pieces.back().run == i && line_of.back() == line) {
        pieces.back().text += word;
        pieces.back().box.right = std::min(right, x + extent.cx);
        pieces.back().cut = pieces.back().cut || cut;
      } else {
        pieces.push_back({i, word, TRect{x, 0, std::min(right, x + extent.cx), 0}, true, cut});
        line_of.push_back(line);
        cy_of.push_back(extent.cy);
      }
      cy_of.back() = std::max(cy_of.back(), static_cast<int>(extent.cy));
      line_heights.back() = std::max(line_heights.back(), static_cast<int>(extent.cy));
      x = std::min(right, x + extent.cx);
    }
  }
  std::vector<int> line_tops(line_heights.size(), 0);
  // Line heights of 13, 20 and 13 give tops of 0, 13 and 33 and a total height of 46.
  for (size_t l = 1; l < line_heights.size(); ++l)
    line_tops[l] = line_tops[l - 1] + line_heights[l - 1];
  height = line_tops.back() + line_heights.back();
  lines = line_heights.size();
  for (size_t k = 0; k < pieces.size(); ++k) {
    const size_t l = static_cast<size_t>(line_of[k]);
    const int band = line_heights.size() == 1 ? Height() : line_heights[l];
    pieces[k].box.top = line_tops[l] + std::max(0, (band - cy_of[k]) / 2);
    pieces[k].box.bottom = std::min(pieces[k].box.top + cy_of[k], Height());
    pieces[k].whole = line_heights.size() == 1 || line_tops[l] + line_heights[l] <= Height();
  }
  return pieces;
}

int TVellDirectColorLabel::TextHeight() const {
  if (texts_.empty()) return 0;
  // Measuring on a scratch bitmap lets the height be asked for before the label has a form.
  classlib::TBitmap scratch;
  int height = 0;
  size_t lines = 0;
  WrappedPieces(scratch.Canvas(), height, lines);
  return lines > 1 ? height : 0;
}

void TVellDirectColorLabel::DrawWrapped(TCanvas& canvas, TBitmap* back) {
  int height = 0;
  size_t lines = 0;
  for (const Piece& piece : WrappedPieces(back->Canvas(), height, lines)) {
    // Lines below the label's height are not drawn; the hint has them.
    if (!piece.whole) {
      truncated_ = true;
      continue;
    }
    truncated_ = truncated_ || piece.cut;
    const TRect box = piece.box.Offset(FormRect().left, FormRect().top);
    // The sizes match only at a run's first piece. Once a line fails to fit, so do all below it,
    // so no run is skipped and the indexes stay in step.
    if (run_rects_.size() == piece.run) run_rects_.push_back(box);
    if (auto sprite = TextSprite(back, box, piece.text, RunFont(piece.run).Gdi(),
                                 gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS))
      skin::AlphaBlendBitmapOnCanvas(sprite.get(), canvas, box);
  }
}

void TVellDirectColorLabel::DrawControl(TCanvas& canvas) {
  TVellDirectForm* form = DirectForm();
  // Cleared before the early return, so a label that draws nothing reports no rectangles.
  run_rects_.clear();
  if (!form || form->BackBitmap()->Width() == 0 || texts_.empty()) return;
  TBitmap* back = form->BackBitmap();
  truncated_ = false;
  if (word_wrap_) {
    DrawWrapped(canvas, back);
    hint_.Follow(*this, truncated_, GetText());
    return;
  }
  int x = 2;
  for (size_t i = 0; i < texts_.size() && !truncated_; ++i) {
    const classlib::TFont font = RunFont(i);
    back->Canvas().font() = font.Gdi();
    const gdi::Size extent = back->Canvas().TextExtent(texts_[i]);
    TRect box{x < 0 ? 2 : x, 0, 0, 0};
    truncated_ = x < 0;
    box.right = box.left + extent.cx;
    // At width 100 the edge is 98: runs 60 and 50 wide take 2 to 62 and 62 to 98. The second is
    // cut, which ends the loop before any third run.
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
