// The bases of the direct-drawn controls. None of them paints through the window system: each
// keeps a copy of the pixels that lay under it (its saved background) and asks its direct form
// to put that copy back, draw it onto the form's back bitmap and push the window.
//
// A windowless control derives from TVellDirectControl and overrides DrawControl and DrawState;
// a windowed, focusable one derives from TVellDirectParentControl and overrides UpdateBuffer,
// DrawControl and DrawState. TVDFButton is the direct form's caption button.
#pragma once

#include <memory>

#include "classlib/bitmap.h"
#include "classlib/form.h"
#include "classlib/graphic_control.h"
#include "classlib/png_image.h"

namespace vt::direct {

using classlib::TBitmap;
using classlib::TCanvas;
using classlib::TComponent;
using classlib::TPngImage;
using classlib::TRect;

class TVellDirectForm;
class TVellDirectParentControl;

inline constexpr TRect kNoRect{-1, -1, -1, -1};

// The windowless base.
class TVellDirectControl : public classlib::TGraphicControl {
 public:
  explicit TVellDirectControl(TComponent* owner);
  ~TVellDirectControl() override;
  std::string ClassName() const override { return "TVellDirectControl"; }

  void SetParent(classlib::TWinControl* parent) override;
  void SetDirectForm(TVellDirectForm* form);
  TVellDirectForm* DirectForm() const { return direct_form_; }
  TVellDirectParentControl* ParentControl() const { return parent_control_; }

  // The rectangle in direct-form coordinates; recomputed and cached on every call.
  TRect CalcFormRect();
  TRect FormRect() const { return form_rect_; }
  void SaveBackground();
  TPngImage* SavedBackground() const { return saved_background_.get(); }

  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_; }
  bool StateRedraw() const { return state_redraw_; }
  void SetStateRedraw(bool value) { state_redraw_ = value; }

  virtual void DrawControl(TCanvas& canvas);
  virtual void DrawState(TCanvas& canvas);

  void WndProc(classlib::TMessage& message) override;

  classlib::TNotifyEvent Onclick;

 protected:
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void RedrawState();

 private:
  TRect form_rect_ = kNoRect;
  bool hot_ = false;
  bool pressed_ = false;
  bool state_redraw_ = true;
  std::unique_ptr<TPngImage> saved_background_;
  TVellDirectForm* direct_form_ = nullptr;
  TVellDirectParentControl* parent_control_ = nullptr;
};

// The windowed base: has a window, can take the focus and holds child controls.
class TVellDirectParentControl : public classlib::TCustomControl {
 public:
  explicit TVellDirectParentControl(TComponent* owner);
  ~TVellDirectParentControl() override;
  std::string ClassName() const override { return "TVellDirectParentControl"; }

  void SetParent(classlib::TWinControl* parent) override;
  // Stores the form and hands it down to the direct children that lack it.
  void SetDirectForm(TVellDirectForm* form);
  TVellDirectForm* DirectForm() const { return direct_form_; }
  TVellDirectParentControl* ParentControl() const { return parent_control_; }

  TRect CalcFormRect();
  TRect FormRect() const { return form_rect_; }
  void SaveBackground();
  TBitmap* SavedBackground() const { return saved_background_.get(); }

  int Alpha() const { return alpha_; }
  void SetAlpha(int value);
  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_; }
  bool StateRedraw() const { return state_redraw_; }
  void SetStateRedraw(bool value) { state_redraw_ = value; }
  // The direct form leaves an owner-drawn control to the control that holds it.
  bool OwnerDrawn() const { return owner_drawn_; }
  void SetOwnerDrawn(bool value) { owner_drawn_ = value; }

  virtual void UpdateBuffer() {}
  virtual void DrawControl(TCanvas& canvas);
  virtual void DrawState(TCanvas& canvas);

  void WndProc(classlib::TMessage& message) override;

  classlib::TNotifyEvent Onclick;

 protected:
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  // The window system never paints these controls.
  void Paint() override {}

 private:
  void RedrawState();
  // Whether a windowless sibling drawn above this control lies at the screen point.
  bool CoveredAt(classlib::TPoint screen) const;

  int alpha_ = 255;
  TRect form_rect_ = kNoRect;
  bool hot_ = false;
  bool pressed_ = false;
  bool state_redraw_ = true;
  bool owner_drawn_ = false;
  std::unique_ptr<TBitmap> saved_background_;
  TVellDirectForm* direct_form_ = nullptr;
  TVellDirectParentControl* parent_control_ = nullptr;
};

// A borderless windowed container whose direct children are composed into the direct form.
class TVellDirectFrameControl : public classlib::TForm {
 public:
  explicit TVellDirectFrameControl(TComponent* owner);
  ~TVellDirectFrameControl() override;
  std::string ClassName() const override { return "TVellDirectFrameControl"; }

  void SetParent(classlib::TWinControl* parent) override;
  TVellDirectForm* DirectForm() const { return direct_form_; }
  TVellDirectParentControl* ParentControl() const { return parent_control_; }

  // Computed on the first call and kept.
  TRect CalcFormRect();
  void SaveBackground();
  TBitmap* SavedBackground() const { return saved_background_.get(); }

  int Alpha() const { return alpha_; }
  void SetAlpha(int value);
  virtual void AlphaChanged() {}

 private:
  int alpha_ = 255;
  TRect form_rect_ = kNoRect;
  std::unique_ptr<TBitmap> saved_background_;
  TVellDirectForm* direct_form_ = nullptr;
  TVellDirectParentControl* parent_control_ = nullptr;
};

// A caption button: BtnDown while pressed, else BtnOver while hot, else BtnNormal. BtnBack holds
// the frame pixels under the button; the button never draws it.
class TVDFButton : public TVellDirectControl {
 public:
  explicit TVDFButton(TComponent* owner);
  std::string ClassName() const override { return "TVDFButton"; }

  TPngImage* BtnNormal() const { return normal_.get(); }
  TPngImage* BtnOver() const { return over_.get(); }
  TPngImage* BtnDown() const { return down_.get(); }
  TPngImage* BtnBack() const { return back_.get(); }
  void SetBtnNormal(const TPngImage* png);
  void SetBtnOver(const TPngImage* png);
  void SetBtnDown(const TPngImage* png);
  void SetBtnBack(const TPngImage* png);

  void DrawControl(TCanvas& canvas) override;
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }

 private:
  std::unique_ptr<TPngImage> normal_, over_, down_, back_;
};

// Whether every parent up to the host form is visible (false while designing).
bool IsControlShowing(const classlib::TControl* control);
// Whether the control lies within the size of every ancestor above its parent, all of them
// visible.
bool FitsInAncestors(const classlib::TControl* control);
// The control's bounds moved by the offsets of its parents below the direct form.
TRect FormRectOf(const classlib::TControl* control);

}  // namespace vt::direct
