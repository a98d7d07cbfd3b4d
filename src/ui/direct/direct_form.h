// The direct form (TVellDirectForm): placed on a borderless host form and filling it, it makes
// the host a layered window, composes a nine-sliced frame, the caption area (logo, caption,
// caption buttons) and every direct control into one 32-bit back bitmap, and pushes that with
// UpdateLayeredWindow and per-pixel alpha. It also moves the window by its caption, maximises,
// restores, minimises and closes it, and pops the menu of its menu button.
#pragma once

#include <array>
#include <memory>

#include "classlib/font.h"
#include "ui/direct/direct_control.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {
class TVellPopupMenu;
}

namespace vt::direct {

enum class TVellFormBtn { VbiMenu, VbiSkin, VbiMinimize, VbiMaximize, VbiClose };
using TVellFormBtns = classlib::TSet<TVellFormBtn>;
enum class TVellFormState { QorNormal, QorMax };
using TVellFormPaintEvent = std::function<void(classlib::TObject* Sender, TCanvas& ACanvas)>;

inline constexpr int kCaptionHeight = 30;

// The caption buttons, in the order the form lays them out and draws them.
enum class CaptionButton { Close, Max, Restore, Min, Menu, Skin };
inline constexpr int kCaptionButtonCount = 6;

class TVellDirectForm : public classlib::TCustomControl {
 public:
  explicit TVellDirectForm(TComponent* owner);
  ~TVellDirectForm() override;
  std::string ClassName() const override { return "TVellDirectForm"; }

  // A parent other than a form raises classlib::Error; the control stays parented.
  void SetParent(classlib::TWinControl* parent) override;
  void Loaded() override;
  classlib::TCustomForm* HostForm() const { return host_; }
  bool Initialised() const { return initialised_; }

  // Composition (the controls' side of it is in direct_control.h).
  void RefreshLayered();
  void FullRepaint();
  void RepaintIfReady();
  void UpdateCaption();
  void ComposeControls();
  void DrawDirectControl(TVellDirectControl* control);
  void DrawParentControl(TVellDirectParentControl* control);
  void DrawFrameControl(TVellDirectFrameControl* control);
  void RedrawControlState(TVellDirectControl* control);
  void RedrawParentState(TVellDirectParentControl* control);
  TBitmap* GetFrameBitmap() { return &frame_bitmap_; }
  TBitmap* BackBitmap() { return &back_bitmap_; }
  bool PaintLock() const { return paint_lock_; }
  void SetPaintLock(bool value) { paint_lock_ = value; }

  // Caption-button actions, as the buttons and the caption double click run them.
  void CloseAction();
  void MaximizeAction();
  void RestoreAction();
  void MinimizeAction();
  void MenuAction();
  void SkinAction();

  TVDFButton* Button(CaptionButton which) const { return buttons_[Index(which)]; }
  TRect CaptionRect() const { return caption_rect_; }
  TRect LogoRect() const { return logo_rect_; }
  TRect TitleRect() const { return title_rect_; }

  void SetEnabled(bool enabled) override;
  int AlphaWidth() const { return alpha_width_; }
  // The shadow margin as drawn: none while the host is maximised, whose body fills the window.
  int Margin() const { return HostMaximized() ? 0 : alpha_width_; }
  void SetAlphaWidth(int value);
  int Alpha() const { return alpha_; }
  void SetAlpha(int value);
  classlib::TColor SkinColor() const { return skin_color_; }
  void SetSkinColor(classlib::TColor value);
  classlib::TFont* CaptionFont() const { return caption_font_.get(); }
  void SetCaptionFont(const classlib::TFont* font);
  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& caption);
  skin::TVellPadding* FormSplit() const { return form_split_.get(); }
  bool InDLL() const { return in_dll_; }
  void SetInDLL(bool value) { in_dll_ = value; }

  // The skin images: each setter copies the image it is given.
  TPngImage* ImgForm() const { return img_form_.get(); }
  void SetImgForm(const TPngImage* png);
  void SetImgShadow(const TPngImage* png);
  void SetImgBtnMin(const TPngImage* png) { Assign(img_btn_min_, png); }
  void SetImgBtnMax(const TPngImage* png) { Assign(img_btn_max_, png); }
  void SetImgBtnRestore(const TPngImage* png) { Assign(img_btn_restore_, png); }
  void SetImgBtnClose(const TPngImage* png) { Assign(img_btn_close_, png); }
  void SetImgBtnSkin(const TPngImage* png) { Assign(img_btn_skin_, png); }
  void SetImgBtnSingleClose(const TPngImage* png) { Assign(img_btn_single_close_, png); }
  void SetImgBtnSingleMin(const TPngImage* png) { Assign(img_btn_single_min_, png); }
  void SetImgBtnMenu(const TPngImage* png) { Assign(img_btn_menu_, png); }
  void SetImgLogo(const TPngImage* png) { Assign(img_logo_, png); }
  void SetImgCaption(const TPngImage* png) { Assign(img_caption_, png); }

  void SetSupportResize(bool value) { support_resize_ = value; }
  void SetCanMoveAny(bool value) { can_move_any_ = value; }
  void SetCanMove(bool value) { can_move_ = value; }
  TVellFormBtns FormBtns() const { return form_btns_; }
  void SetFormBtns(TVellFormBtns value) { form_btns_ = value; }
  void SetBtnTopFix(int value) { btn_top_fix_ = value; }
  void SetBtnRightFix(int value) { btn_right_fix_ = value; }
  void SetBtnMargin(int value) { btn_margin_ = value; }
  void SetLogoHint(const base::String& value) { logo_hint_ = value; }
  void SetBtnMinHint(const base::String& v) { SetButtonHint(CaptionButton::Min, v); }
  void SetBtnMaxHint(const base::String& v) { SetButtonHint(CaptionButton::Max, v); }
  void SetBtnRestoreHint(const base::String& v) { SetButtonHint(CaptionButton::Restore, v); }
  void SetBtnCloseHint(const base::String& v) { SetButtonHint(CaptionButton::Close, v); }
  void SetBtnMenuHint(const base::String& v) { SetButtonHint(CaptionButton::Menu, v); }
  void SetBtnSkinHint(const base::String& v) { SetButtonHint(CaptionButton::Skin, v); }
  TVellFormState FormState() const { return form_state_; }
  void SetFormState(TVellFormState value) { form_state_ = value; }
  void SetLogoTopFix(int value);
  void SetLogoLeftFix(int value);
  void SetTitleTopFix(int value);
  void SetTitleLeftFix(int value);
  void SetBtnPopuMenu(skin::TVellPopupMenu* menu);

  void WndProc(classlib::TMessage& message) override;

  classlib::TNotifyEvent OnLogoClick;
  classlib::TNotifyEvent OnBtnMenuClick;
  classlib::TNotifyEvent OnBtnSkinClick;
  classlib::TNotifyEvent FirstFormShow;
  classlib::TNotifyEvent OnBackGroundPaint;
  TVellFormPaintEvent OnVellFormPaint;
  classlib::TNotifyEvent OnMinSize;
  classlib::TMouseMoveEvent OnVellFormMouseMove;
  classlib::TCloseQueryEvent OnVellCloseQuery;
  classlib::TNotifyEvent OnVellFormLeave;
  classlib::TNotifyEvent OnVellSkinChange;
  classlib::TNotifyEvent OnVellFormMax;
  classlib::TNotifyEvent OnVellFormRestore;
  classlib::TNotifyEvent OnVellFormClick;

 protected:
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void Paint() override {}
  void Notification(TComponent* component, classlib::TOperation operation) override;

 private:
  static int Index(CaptionButton b) { return static_cast<int>(b); }
  static void Assign(std::unique_ptr<TPngImage>& owned, const TPngImage* png);
  void SetButtonHint(CaptionButton which, const base::String& hint);

  // Host.
  void HookHost();
  void HostProc(classlib::TMessage& message);
  void HostSized(classlib::TMessage& message);
  void SetHostStyles();
  bool HostMinimized() const;
  bool HostShowing() const;
  // The host window's size as the window system has it now; the host's fields may still lag
  // behind while a WM_SIZE runs.
  classlib::TPoint HostSize() const;
  bool HostMaximized() const;

  // Frame and caption area.
  void BuildFrame();
  bool BuildNineSlice(int width, int height);
  bool BuildMaximizedFrame(int width, int height);
  void SquareCorners(int margin);
  void DrawCaptionArea();
  void CreateCaptionButtons();
  void LayoutCaptionButtons(bool capture);
  void CalcLogoRect();
  void CalcTitleRect();
  void DrawCaption();
  void RestoreFramePixels(const TRect& rect);

  // Composition.
  void SaveControlBackground(TVellDirectControl* control);
  void SaveParentBackgrounds(TVellDirectParentControl* control);
  void SaveFrameBackgrounds(TVellDirectFrameControl* control);
  void DrawChildren(classlib::TWinControl* parent, bool frames);

  // Mouse.
  // The edge or corner a screen point grips for sizing, or HTNOWHERE.
  win::LRESULT SizingEdge(win::LPARAM screen_point) const;
  void DragMove(int x, int y);
  void LogoEntered(int x, int y);
  void LogoLeft();
  void MouseLeft();
  bool DoubleClick(const classlib::TMessage& message);

  classlib::TCustomForm* host_ = nullptr;
  classlib::TWndMethod host_proc_;
  bool initialised_ = false;
  bool paint_lock_ = false;
  bool host_showing_ = false;  // within the host's WM_SHOWWINDOW

  TBitmap back_bitmap_;
  TBitmap frame_bitmap_;
  std::unique_ptr<TBitmap> disabled_copy_;
  TBitmap caption_bitmap_;
  std::unique_ptr<skin::NinePieces> slices_;
  bool frame_maximized_ = false;  // the frame was built for a maximised host

  int alpha_width_ = 0;
  int alpha_ = 255;
  classlib::TColor skin_color_ = skin::kNoTintColor;
  base::String caption_;
  std::unique_ptr<classlib::TFont> caption_font_;
  std::unique_ptr<skin::TVellPadding> form_split_;
  bool in_dll_ = false;
  std::unique_ptr<TPngImage> img_form_, img_shadow_, img_btn_min_, img_btn_max_, img_btn_restore_,
      img_btn_close_, img_btn_skin_, img_btn_single_close_, img_btn_single_min_, img_btn_menu_,
      img_logo_, img_caption_;

  bool support_resize_ = false;
  bool can_move_ = true;
  bool can_move_any_ = false;
  TVellFormBtns form_btns_{TVellFormBtn::VbiMenu, TVellFormBtn::VbiMinimize,
                           TVellFormBtn::VbiMaximize};
  int btn_top_fix_ = 0, btn_right_fix_ = 0, btn_margin_ = 0;
  std::array<base::String, kCaptionButtonCount> button_hints_;
  std::array<TVDFButton*, kCaptionButtonCount> buttons_{};
  TVellFormState form_state_ = TVellFormState::QorNormal;

  TRect caption_rect_ = kNoRect;
  TRect logo_rect_ = kNoRect;
  TRect title_rect_ = kNoRect;
  base::String logo_hint_;
  int logo_top_fix_ = 0, logo_left_fix_ = 0;
  int title_top_fix_ = 0, title_left_fix_ = 0;
  bool logo_hot_ = false;
  bool logo_pressed_ = false;
  skin::TVellPopupMenu* popup_menu_ = nullptr;
};

}  // namespace vt::direct
