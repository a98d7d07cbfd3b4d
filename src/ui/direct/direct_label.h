// TVellDirectLabel draws one caption, with an optional icon, straight into the direct form's
// back bitmap, in its hover and press fonts while SupportMouseOverDown is on.
// TVellDirectColorLabel draws a row of text runs side by side, each in its own font and colour
// and centred on its own height; it stops at the first run that reaches its right edge.
// Text that does not fit ends in an ellipsis and shows whole as the hint. With WordWrap the
// runs go on at word boundaries on further lines instead, each line as high as its tallest run,
// and TextHeight says how high the label must be to show them all.
#pragma once

#include <memory>
#include <vector>

#include "classlib/font.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/truncation_hint.h"

namespace vt::direct {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Erases or draws a windowless control when it is hidden or shown; shown again, the pixels
// now under it become its saved background first.
class TVellDirectTextControl : public TVellDirectControl {
 public:
  using TVellDirectControl::TVellDirectControl;
  void Redraw();
  bool Truncated() const { return truncated_; }
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void WndProc(classlib::TMessage& message) override;

 protected:
  bool truncated_ = false;
  TruncationHint hint_;
};

class TVellDirectLabel : public TVellDirectTextControl {
 public:
  explicit TVellDirectLabel(TComponent* owner);
  ~TVellDirectLabel() override;
  std::string ClassName() const override { return "TVellDirectLabel"; }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TPngImage* Graph() const { return graph_.get(); }
  void SetGraph(const TPngImage* png);
  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& value);
  classlib::TFont* FontOver() const { return font_over_.get(); }
  void SetFontOver(const classlib::TFont* font);
  classlib::TFont* FontDown() const { return font_down_.get(); }
  void SetFontDown(const classlib::TFont* font);
  bool SupportMouseOverDown() const { return StateRedraw(); }
  void SetSupportMouseOverDown(bool value) { SetStateRedraw(value); }
  bool WordBreak() const { return word_break_; }
  void SetWordBreak(bool value);
  // Where the caption was last drawn, in direct-form coordinates.
  TRect TextRect() const { return text_rect_; }

  void DrawControl(TCanvas& canvas) override;

 private:
  const classlib::TFont& StateFont() const;

  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::unique_ptr<TPngImage> graph_;
  base::String caption_;
  std::unique_ptr<classlib::TFont> font_over_, font_down_;
  bool word_break_ = false;
  TRect text_rect_{};
};

// One run's look.
struct TFontInfo {
  classlib::TColor Color = 0;
  base::String Name;
  int Size = 8;
  classlib::TFontStyles Style;
};

class TVellDirectColorLabel : public TVellDirectTextControl {
 public:
  explicit TVellDirectColorLabel(TComponent* owner);
  std::string ClassName() const override { return "TVellDirectColorLabel"; }

  // An empty text is refused.
  void AddText(const base::String& text, const TFontInfo& info);
  void Clear();
  // The texts of all runs joined.
  base::String GetText() const;
  int RunCount() const { return static_cast<int>(texts_.size()); }
  // Where each run was last drawn, in direct-form coordinates; runs not drawn are left out.
  // A wrapped run's rectangle is that of its first line's piece.
  const std::vector<TRect>& RunRects() const { return run_rects_; }
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);
  // The height the wrapped lines take at the label's width when they are more than one; 0 for
  // one line or none, which is centred on whatever height the label has.
  int TextHeight() const;

  void DrawControl(TCanvas& canvas) override;

 private:
  // A run's text on one line, where it is drawn in the label.
  struct Piece {
    size_t run;
    base::String text;
    TRect box;
    bool whole = true;  // its line fits in the label's height
    bool cut = false;   // a word of it is wider than the line and ends at the edge
  };
  std::vector<Piece> WrappedPieces(TCanvas& measure, int& height, size_t& lines) const;
  classlib::TFont RunFont(size_t run) const;
  void DrawWrapped(TCanvas& canvas, TBitmap* back);

  std::vector<base::String> texts_;
  std::vector<TFontInfo> infos_;
  std::vector<TRect> run_rects_;
  bool word_wrap_ = false;
};

}  // namespace vt::direct
