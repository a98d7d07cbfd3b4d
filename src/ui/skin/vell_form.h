// The classic skinned form: a windowed control, aligned to fill a borderless host form, that
// takes the host over at load. It restyles the host, hooks its window procedure, gives its
// window a region (a keyed shape of the skin, a rounded rectangle or none), fades it in with
// layered alpha and paints the skin itself: a nine-sliced background for the normal and the
// maximised state, logo, title, grip and caption buttons. The user moves the window by its
// caption and resizes it by its edges; maximise, restore and minimise run on the form's own
// terms. A click-through layered companion window (TBorderForm) shows an outer border or
// shadow around the host and follows it.
#pragma once

#include <array>
#include <memory>

#include "classlib/form.h"
#include "ui/skin/caption_button.h"
#include "ui/skin/padding.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/region_data.h"

namespace vt::skin {

enum class TVellFormState { QorNormal, QorMax };
enum class TVellFormBtn { VbiMenu, VbiSkin, VbiMinimize, VbiMaximize, VbiClose };
using TVellFormBtns = classlib::TSet<TVellFormBtn>;

// The sizes a resizable form keeps to; 0 is no limit.
struct TVellConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// The layered window around the host that shows the border image; it never takes the mouse.
class TBorderForm : public classlib::TForm {
 public:
  explicit TBorderForm(classlib::TCustomForm* host);
  std::string ClassName() const override { return "TBorderForm"; }

 protected:
  void CreateParams(classlib::TCreateParams& params) override;

 private:
  classlib::TCustomForm* host_;
};

class TVellForm : public classlib::TCustomControl {
 public:
  // The caption buttons, in the order of their rectangles.
  enum Button { kMin, kMax, kRestore, kClose, kMenu, kSkin, kButtonCount };

  explicit TVellForm(classlib::TComponent* owner);
  ~TVellForm() override;
  std::string ClassName() const override { return "TVellForm"; }

  void SetParent(classlib::TWinControl* parent) override;
  void Loaded() override;
  void WndProc(classlib::TMessage& message) override;

  // Pictures: the setters copy.
  TPngImage* ImgForm() const { return pngs_[kImgForm].get(); }
  void SetImgForm(const TPngImage* png) { SetPicture(kImgForm, png); }
  void SetImgShadowForm(const TPngImage* png) { SetPicture(kImgShadow, png); }
  void SetImgGrip(const TPngImage* png) { SetPicture(kImgGrip, png); }
  void SetImgBorder(const TPngImage* png) { SetPicture(kImgBorder, png); }
  void SetImgLogo(const TPngImage* png) { SetPicture(kImgLogo, png); }
  void SetImgCaption(const TPngImage* png) { SetPicture(kImgCaption, png); }
  void SetImgBtnClose(const TPngImage* png) { SetPicture(kBtnClose, png); }
  void SetImgBtnSingleClose(const TPngImage* png) { SetPicture(kBtnSingleClose, png); }
  void SetImgBtnMax(const TPngImage* png) { SetPicture(kBtnMax, png); }
  void SetImgBtnRestore(const TPngImage* png) { SetPicture(kBtnRestore, png); }
  void SetImgBtnMin(const TPngImage* png) { SetPicture(kBtnMin, png); }
  void SetImgBtnSingleMin(const TPngImage* png) { SetPicture(kBtnSingleMin, png); }
  void SetImgBtnMenu(const TPngImage* png) { SetPicture(kBtnMenu, png); }
  void SetImgBtnSkin(const TPngImage* png) { SetPicture(kBtnSkin, png); }

  TVellPadding* FormSplit() const { return form_split_.get(); }
  TVellPadding* BoderSplit() const { return border_split_.get(); }
  TVellConstraints Constraints;

  bool AlphaAnimationEffect = true;
  classlib::TColor FormKillColor = classlib::clNone;
  int ShadowWidth = 16;
  bool SupportResize = false;
  bool CanMoveAny = false;
  bool CanMove = true;
  bool ExBorderRgn = true;
  bool SupportWin7AutoSize = false;
  bool CanShowKeyMenu = true;
  TVellPopupMenu* BtnPopuMenu = nullptr;
  void SetBtnPopuMenu(TVellPopupMenu* menu) { BtnPopuMenu = menu; }
  bool BtnShowHint = true;

  // The properties below change the window when set after loading: the caption band is laid
  // out again, the caption buttons made or freed to match, and the skin painted again.
  bool Exborder() const { return exborder_; }
  // Off hides the border window.
  void SetExborder(bool value);
  const TVellFormBtns& FormBtns() const { return form_btns_; }
  void SetFormBtns(TVellFormBtns value);
  int BtnTopFix() const { return btn_top_fix_; }
  void SetBtnTopFix(int value) { SetLayoutValue(btn_top_fix_, value); }
  int BtnRightFix() const { return btn_right_fix_; }
  void SetBtnRightFix(int value) { SetLayoutValue(btn_right_fix_, value); }
  int BtnMargin() const { return btn_margin_; }
  void SetBtnMargin(int value) { SetLayoutValue(btn_margin_, value); }
  int CaptionHeight() const { return caption_height_; }
  void SetCaptionHeight(int value) { SetLayoutValue(caption_height_, value); }
  int LogoTopFix() const { return logo_top_fix_; }
  void SetLogoTopFix(int value) { SetLayoutValue(logo_top_fix_, value); }
  int LogoLeftFix() const { return logo_left_fix_; }
  void SetLogoLeftFix(int value) { SetLayoutValue(logo_left_fix_, value); }
  int TitleTopFix() const { return title_top_fix_; }
  void SetTitleTopFix(int value) { SetLayoutValue(title_top_fix_, value); }
  int TitleLeftFix() const { return title_left_fix_; }
  void SetTitleLeftFix(int value) { SetLayoutValue(title_left_fix_, value); }
  // The hints go to the buttons that exist.
  const base::String& BtnHint(Button b) const { return hints_[b]; }
  void SetBtnMinHint(const base::String& v) { SetHintOf(kMin, v); }
  void SetBtnMaxHint(const base::String& v) { SetHintOf(kMax, v); }
  void SetBtnRestoreHint(const base::String& v) { SetHintOf(kRestore, v); }
  void SetBtnCloseHint(const base::String& v) { SetHintOf(kClose, v); }
  void SetBtnMenuHint(const base::String& v) { SetHintOf(kMenu, v); }
  void SetBtnSkinHint(const base::String& v) { SetHintOf(kSkin, v); }
  // A change of the title font (through its OnChange) lays the title out again.
  classlib::TFont* CaptionFont() const { return caption_font_.get(); }

  TVellFormState FormState() const { return state_; }
  // Before loading only: loading starts in the normal state.
  void SetFormState(TVellFormState state);
  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& text);
  classlib::TColor SkinColor() const { return skin_color_; }
  void SetSkinColor(classlib::TColor color);

  classlib::TNotifyEvent OnBtnMenuClick, OnBtnSkinClick, OnLogoClick, OnSkinChanged;
  classlib::TCloseQueryEvent OnVellCloseQuery;
  classlib::TNotifyEvent OnVellFormMax, OnVellFormRestore, OnUserChangeFormSize;
  classlib::TNotifyEvent OnVellSkinColorChange, OnVellTitleChange;

  // The caption buttons' actions.
  void Maximize();
  void Restore();
  void Minimize();
  void CloseQuery();
  void MenuClick();
  // Resizes the host as the program asks, also when the user may not resize it.
  void SetFormSize(int width, int height);

  // The hit-test code (HTCLIENT, HTLEFT...) at a point of the control.
  win::LRESULT HitTestAt(int x, int y) const;
  // Whether the host may take this size.
  bool SizeFits(int width, int height) const;

  classlib::TCustomForm* HostForm() const { return host_; }
  TVellCaptionBtn* CaptionButton(Button b) const { return buttons_[b]; }
  const Rect& ButtonRect(Button b) const { return button_rects_[b]; }
  const Rect& CaptionRect() const { return caption_rect_; }
  const Rect& LogoRect() const { return logo_rect_; }
  const Rect& TitleRect() const { return title_rect_; }
  const classlib::TBitmap& NormalBack() const { return *normal_back_; }
  const classlib::TBitmap& WorkBack() const { return *work_back_; }
  const TVellRgnData& RegionData() const { return region_data_; }
  TBorderForm* BorderWindow() const { return border_; }
  bool BorderShown() const { return border_shown_; }
  gdi::Size MinSize() const { return min_size_; }

 protected:
  void Paint() override;
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

 private:
  enum Picture {
    kImgForm,
    kImgShadow,
    kImgGrip,
    kImgBorder,
    kImgLogo,
    kImgCaption,
    kBtnClose,
    kBtnSingleClose,
    kBtnMax,
    kBtnRestore,
    kBtnMin,
    kBtnSingleMin,
    kBtnMenu,
    kBtnSkin,
    kPictureCount
  };
  void SetPicture(Picture which, const TPngImage* png);
  void SetLayoutValue(int& field, int value);
  void SetHintOf(Button b, const base::String& hint);
  // After loading: the caption band, the buttons and the decorations again for what changed.
  void Relayout();
  bool Has(TVellFormBtn b) const { return form_btns_.Contains(b); }
  bool FixedSizeSkin() const;
  bool NeedsMaxBack() const { return Has(TVellFormBtn::VbiMaximize) || SupportResize; }

  // Host hook, fade and window states (vell_form.cpp).
  void HookHost(classlib::TCustomForm* host);
  void HostWindowProc(classlib::TMessage& m);
  void PassOn(classlib::TMessage& m);
  bool HandleHostMessage(classlib::TMessage& m);
  void StartFade();
  void Fade();
  void SetHostStyle(win::DWORD add);
  void SetLayered(bool on, int alpha);
  void ApplyWin7Style();
  void ApplyRegion();
  void RestoreCentred();
  void AfterStateChange();
  void Resized(int width, int height);
  void AutoSizeToRect(const Rect& rect);

  // Skin drawing, caption layout and buttons (vell_form_skin.cpp).
  void BuildNormalBack();
  void BuildShadowOverlay();
  void BuildBorderBack();
  void DrawBorderBack(int width, int height);
  void BuildMaxBack();
  void DrawNineSlices(classlib::TBitmap& bitmap, const NinePieces& slices);
  void RedrawNormalBack();
  void LayoutCaption();
  void LayoutButtons();
  void ComputeTitleRect();
  void UpdateCaptionButtons();
  const TPngImage* CloseImage() const;
  const TPngImage* MinImage() const;
  TVellCaptionBtn* MakeButton(Button b, const char16_t* name, const TPngImage* img,
                              const base::String& hint, classlib::TNotifyEvent click);
  void DrawDecorations();

  // The border window (vell_form_border.cpp).
  void ShowBorder();
  void HideBorder();
  void MoveBorder(int x, int y);
  void UpdateBorder();

  // Mouse (vell_form_mouse.cpp).
  bool ResizeByMouse(classlib::TShiftState shift, int x, int y);
  void DragWindow(int x, int y);

  std::array<PngPtr, kPictureCount> pngs_;
  std::unique_ptr<TVellPadding> form_split_, border_split_;
  std::unique_ptr<classlib::TFont> caption_font_;
  base::String caption_;
  bool exborder_ = true;
  TVellFormBtns form_btns_{TVellFormBtn::VbiMenu, TVellFormBtn::VbiMinimize,
                           TVellFormBtn::VbiMaximize};
  int btn_top_fix_ = 0, btn_right_fix_ = 0, btn_margin_ = 0;
  int caption_height_ = 30;
  int logo_top_fix_ = 0, logo_left_fix_ = 0, title_top_fix_ = 0, title_left_fix_ = 0;
  std::array<base::String, kButtonCount> hints_{u"Minimize", u"Maximize",    u"Restore",
                                                u"Close",    u"Custom Menu", u"Skin"};
  bool loaded_ = false;
  classlib::TColor skin_color_ = classlib::clNone;
  TVellFormState state_ = TVellFormState::QorNormal;

  std::unique_ptr<classlib::TBitmap> normal_back_, max_back_, work_back_, shadow_overlay_,
      border_back_;
  NinePieces form_slices_, border_slices_;
  std::array<TVellCaptionBtn*, kButtonCount> buttons_{};
  std::array<Rect, kButtonCount> button_rects_{};
  Rect caption_rect_, logo_rect_, title_rect_, grip_rect_;
  bool dirty_ = true;
  bool recapture_max_ = false, recapture_restore_ = false;
  TBorderForm* border_ = nullptr;
  bool border_shown_ = false;

  classlib::TCustomForm* host_ = nullptr;
  classlib::TWndMethod saved_host_proc_;
  bool fade_pending_ = false, restore_pending_ = false, size_transition_ = false,
       user_sizing_ = false;
  bool windows_above_5_ = true;
  int saved_left_ = -1000, saved_top_ = -1000;
  gdi::Size min_size_{};
  win::LRESULT hit_code_ = win::HTCLIENT;
  bool logo_hot_ = false, logo_pressed_ = false;
  TVellRgnData region_data_;
};

}  // namespace vt::skin
