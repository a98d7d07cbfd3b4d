// The windowless controls of the classic skinned toolkit stand on these two bases.
//
// TCustomGraphicControl adds a version text, handing the keyboard focus to the parent on a
// press, repaint and auto-size operations that respect loading, and five notifications (mouse
// enter and leave, font, text and visibility changed), each firing its event.
//
// TVellGraphicControl composes every paint in a back buffer and puts it on the screen in one
// block copy. In transparent mode the background under the control comes from a cached copy of
// the parent's painting: a repaint the control asks for itself (hover, press, a property)
// reuses the cache, a paint the parent causes captures it anew.
#pragma once

#include <memory>

#include "classlib/bitmap.h"
#include "classlib/graphic_control.h"

namespace vt::skin {

class TCustomGraphicControl : public classlib::TGraphicControl {
 public:
  explicit TCustomGraphicControl(classlib::TComponent* owner);
  std::string ClassName() const override { return "TCustomGraphicControl"; }

  base::String Version = u"1.00";
  // A press gives the keyboard focus to the parent window.
  bool NeedSupportFocuse = true;

  classlib::TNotifyEvent OnControlMouseEnter;
  classlib::TNotifyEvent OnControlMouseLeave;
  classlib::TNotifyEvent OnControlFontChanged;
  classlib::TNotifyEvent OnControlTextChanged;
  classlib::TNotifyEvent OnControlVisibleChanged;

  void WndProc(classlib::TMessage& message) override;

  // Repaints at once unless loading.
  virtual void RepaintControl();
  // With AutoSize on and the alignment none or an edge, sets the bounds again so that size
  // rules apply (repainting when they change nothing); otherwise repaints.
  virtual void AdjustSizeAndRepaint();
  // Unless loading, sets the bounds again and repaints when they stay the same.
  virtual void AdjustBounds();

 protected:
  virtual void DoMouseEnter() { Fire(OnControlMouseEnter); }
  virtual void DoMouseLeave() { Fire(OnControlMouseLeave); }
  virtual void DoFontChanged() { Fire(OnControlFontChanged); }
  virtual void DoTextChanged() { Fire(OnControlTextChanged); }
  virtual void DoVisibleChanged() { Fire(OnControlVisibleChanged); }

  // Sets the bounds to what they are; true when the bounds rectangle stayed the same.
  bool ResetBounds();

 private:
  void Fire(const classlib::TNotifyEvent& event) {
    if (event) event(this);
  }
};

class TVellGraphicControl : public TCustomGraphicControl {
 public:
  explicit TVellGraphicControl(classlib::TComponent* owner);
  ~TVellGraphicControl() override;
  std::string ClassName() const override { return "TVellGraphicControl"; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // What every drawing of the control goes to during its Paint.
  classlib::TCanvas& GetBufferCanvas() { return back_buffer_->Canvas(); }
  const classlib::TBitmap& BackBuffer() const { return *back_buffer_; }
  // True while the next background preparation asks the parent to paint again.
  bool NeedCapture() const { return need_capture_; }

  void WndProc(classlib::TMessage& message) override;
  void RepaintControl() override;

 protected:
  // Fills the back buffer with the background: the parent's look when transparent, else the
  // control's colour.
  virtual void PrepareBackBuffer();
  // Copies the back buffer to the screen; descendants call it last.
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void DoVisibleChanged() override;
  void CaptureParentBackground();

 private:
  void SetOpaque(bool opaque);
  void PaintMessage(win::HDC dc);

  std::unique_ptr<classlib::TBitmap> background_;
  std::unique_ptr<classlib::TBitmap> back_buffer_;
  bool need_capture_ = true;
  bool transparent_ = false;
};

bool SameRect(const classlib::TRect& a, const classlib::TRect& b);

}  // namespace vt::skin
