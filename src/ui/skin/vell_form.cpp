// The classic skinned form: construction, properties, the host hook with the fade-in, and the
// window states.
#include "ui/skin/vell_form.h"

#include "classlib/application.h"
#include "classlib/error.h"
#include "platform/gdi/region.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;
using namespace win;

namespace {

// Style bits a skinned host never keeps: caption, sizing frame and bit 0x80.
constexpr DWORD kStyleKeep = 0x7F3BFF7F;
// WS_CLIPSIBLINGS, WS_CLIPCHILDREN, WS_SYSMENU, WS_MINIMIZEBOX and WS_MAXIMIZEBOX.
constexpr DWORD kStyleSkinned = 0x060B0000;
constexpr UINT_PTR kFadeTimer = 1;
constexpr int kFadeStep = 10;
// Milliseconds between steps. From 0 the alpha needs 26 steps, the last cut from 260 to 255; the
// first comes at once, so a full fade lasts at least 150 ms.
constexpr DWORD kFadeInterval = 6;

}  // namespace

TVellForm::TVellForm(TComponent* owner)
    : TCustomControl(owner),
      form_split_(std::make_unique<TVellPadding>()),
      border_split_(std::make_unique<TVellPadding>()),
      caption_font_(std::make_unique<TFont>()),
      normal_back_(std::make_unique<TBitmap>()),
      max_back_(std::make_unique<TBitmap>()),
      work_back_(std::make_unique<TBitmap>()),
      shadow_overlay_(std::make_unique<TBitmap>()),
      border_back_(std::make_unique<TBitmap>()) {
  // Each slot holds an object from the start, so ImgForm()->Empty() and the Assign in SetPicture
  // work before a picture is set.
  for (auto& png : pngs_) png = std::make_unique<TPngImage>();
  SetControlStyle({TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                   TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks,
                   TControlStyleItem::csReplicatable});
  SetAlign(TAlign::alClient);
  // Empty rectangles outside the control, so no point of it lies in one before a layout fills
  // them.
  for (Rect& r : button_rects_) r = {-1, -1, -1, -1};
  caption_rect_ = logo_rect_ = title_rect_ = grip_rect_ = {-1, -1, -1, -1};
  caption_font_->OnChange = [this](TObject*) { Relayout(); };
}

TVellForm::~TVellForm() {
  // The host outlives nothing of ours: give it its own window procedure back.
  if (host_ && !host_->Destroying()) host_->WindowProc = saved_host_proc_;
}

void TVellForm::SetParent(TWinControl* parent) {
  if (parent && !dynamic_cast<TCustomForm*>(parent))
    throw Error("VellForm requires a FORM as parent!");
  TCustomControl::SetParent(parent);
}

void TVellForm::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // Drops the pointer when the menu is removed, or MenuClick would call Popup on a destroyed
  // object.
  if (operation == TOperation::opRemove && component == BtnPopuMenu) BtnPopuMenu = nullptr;
}

void TVellForm::SetPicture(Picture which, const TPngImage* png) {
  if (png == pngs_[which].get()) return;
  pngs_[which]->Assign(png);
  if (which == kImgLogo || which == kImgCaption || which == kImgGrip)
    Relayout();
  else
    Invalidate();
}

void TVellForm::SetCaption(const base::String& text) {
  if (text == caption_) return;
  caption_ = text;
  // Before loading there is no host yet; Loaded passes the stored caption on.
  if (host_) host_->SetCaption(text);
  ComputeTitleRect();
  Invalidate();
}

void TVellForm::SetSkinColor(TColor color) {
  if (color == skin_color_) return;
  skin_color_ = color;
  if (Designing()) return;
  BuildNormalBack();
  if (NeedsMaxBack()) BuildMaxBack();
  const TBitmap& source = state_ == TVellFormState::QorMax ? *max_back_ : *normal_back_;
  work_back_ = std::make_unique<TBitmap>(source);
  dirty_ = true;
  recapture_max_ = recapture_restore_ = true;
  Invalidate();
  if (OnVellSkinColorChange) OnVellSkinColorChange(this);
}

bool TVellForm::FixedSizeSkin() const {
  const TVellPadding& s = *form_split_;
  return !SupportResize && !Has(TVellFormBtn::VbiMaximize) && s.Left() == s.Right() &&
         s.Top() == s.Bottom();
}

// Takes the host over in a fixed order: hook it, settle its size, then build the backgrounds, lay
// out the caption and cut the region. The control fills the host, so its Width and Height are
// right for normal_back_ only once the host has its size.
void TVellForm::Loaded() {
  TCustomControl::Loaded();
  if (Designing()) return;
  HookHost(dynamic_cast<TCustomForm*>(Parent()));
  const TVellPadding& s = *form_split_;
  if (host_ && !SupportResize && !ImgForm()->Empty() && s.Left() == s.Right() &&
      s.Top() == s.Bottom())
    host_->SetBounds(host_->Left(), host_->Top(), ImgForm()->Width(), ImgForm()->Height());
  BuildShadowOverlay();
  normal_back_->SetSize(Width(), Height());
  BuildNormalBack();
  work_back_ = std::make_unique<TBitmap>(*normal_back_);
  size_transition_ = NeedsMaxBack();
  if (size_transition_) BuildMaxBack();
  BuildBorderBack();
  LayoutCaption();
  if (host_) host_->SetCaption(caption_);
  state_ = TVellFormState::QorNormal;
  UpdateCaptionButtons();
  windows_above_5_ = true;  // the window layer stands in for a current Windows
  ApplyWin7Style();
  ApplyRegion();
  loaded_ = true;
  fade_pending_ = true;
  // The window starts fully transparent, and the fade waits for a timer message so that it runs
  // from the message loop, not inside loading.
  if (AlphaAnimationEffect && host_) {
    SetLayered(true, 0);
    SetTimer(host_->Handle(), kFadeTimer, 1);
  }
}

// kStyleKeep clears WS_POPUP as well, so a caller that wants a popup window must pass that bit
// again, as HookHost does.
void TVellForm::SetHostStyle(DWORD add) {
  const HWND h = host_->Handle();
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  SetWindowLongPtr(h, GWL_STYLE, (style & kStyleKeep) | add);
}

void TVellForm::HookHost(TCustomForm* host) {
  if (!host) return;
  host_ = host;
  SetHostStyle(WS_POPUP | kStyleSkinned);
  SetWindowPos(host->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  saved_host_proc_ = host->WindowProc;
  // The lambda holds a bare this pointer, so the destructor has to put the old procedure back
  // before this object goes.
  host->WindowProc = [this](TMessage& m) { HostWindowProc(m); };
}

void TVellForm::HostWindowProc(TMessage& m) {
  if (!HandleHostMessage(m)) PassOn(m);
}

void TVellForm::PassOn(TMessage& m) {
  // Without a saved procedure the message goes to WndProc, not to WindowProc, which is the hook
  // itself and would recurse without end.
  if (saved_host_proc_)
    saved_host_proc_(m);
  else
    host_->WndProc(m);
}

// True when the message stops here.
bool TVellForm::HandleHostMessage(TMessage& m) {
  const bool main_form = Application && Application->MainForm() == host_;
  switch (m.Msg) {
    case WM_MOVE:
      // The host learns its new place first, then the border follows it there.
      PassOn(m);
      // With ShadowWidth 16 a host at (100, 50) puts the border at (84, 34).
      if (border_shown_ && border_)
        MoveWindow(border_->Handle(), host_->Left() - ShadowWidth, host_->Top() - ShadowWidth,
                   border_->Width(), border_->Height(), TRUE);
      return true;
    case WM_ACTIVATE:
      // The main form is left to WM_ACTIVATEAPP below; this case serves the other forms.
      if (main_form || !Application || !Application->MainForm()) return false;
      if (LOWORD(m.WParam) == WA_ACTIVE) {
        if (!AlphaAnimationEffect)
          ShowBorder();
        else if (fade_pending_)
          fade_pending_ = false, StartFade();
      } else if (!host_->Visible()) {
        // Hidden now, so the next activation fades it in again; a host that loses activation while
        // visible leaves the flag alone.
        fade_pending_ = true;
        HideBorder();
      }
      return false;
    case WM_SETFOCUS:
      // First focus after a minimise: the caption style that WM_SYSCOMMAND put on the host comes
      // off again, and the region is applied anew.
      if (restore_pending_) {
        DWORD add = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        if (SupportResize && windows_above_5_ && SupportWin7AutoSize) add |= WS_THICKFRAME;
        SetHostStyle(add);
        ApplyRegion();
        restore_pending_ = false;
        StartFade();
      }
      return false;
    case WM_ACTIVATEAPP:
      if (!main_form || !m.WParam) return false;
      if (AlphaAnimationEffect) {
        fade_pending_ = false;
        StartFade();
      } else if (exborder_ && host_->Visible() && !border_shown_) {
        SetTimer(host_->Handle(), kFadeTimer, 1);
      }
      return false;
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      // Kept from the host's own procedure, so no standard frame is painted; for WM_NCACTIVATE the
      // 1 lets the activation change go through.
      m.Result = 1;
      return true;
    case WM_NCCALCSIZE:
      // LParam points to a RECT or to NCCALCSIZE_PARAMS, whose first member is the new window
      // rectangle, so the cast fits both. The rectangle is not changed, which makes the whole
      // window client area.
      if (SupportResize && m.LParam) AutoSizeToRect(*reinterpret_cast<RECT*>(m.LParam));
      m.Result = 1;
      return true;
    case WM_SYSCOMMAND:
      if ((m.WParam & 0xFFF0) == SC_MINIMIZE) {
        SetHostStyle(WS_CAPTION | kStyleSkinned);
        // Until focus returns, this also keeps AutoSizeToRect from resizing and Fade from showing
        // the border.
        restore_pending_ = true;
        HideBorder();
      }
      return (m.WParam & 0xFFF0) == SC_KEYMENU && !CanShowKeyMenu;
    case WM_TIMER:
      // Only the fade's own timer: other timers of the host are none of the form's business.
      if (m.WParam == kFadeTimer) Fade();
      return false;
  }
  return false;
}

void TVellForm::SetLayered(bool on, int alpha) {
  const HWND h = host_->Handle();
  const DWORD ex = static_cast<DWORD>(GetWindowLongPtr(h, GWL_EXSTYLE));
  SetWindowLongPtr(h, GWL_EXSTYLE, on ? ex | WS_EX_LAYERED : ex & ~WS_EX_LAYERED);
  if (on) SetLayeredWindowAttributes(h, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void TVellForm::StartFade() {
  if (!host_) return;
  if (AlphaAnimationEffect) SetLayered(true, 0);
  SetTimer(host_->Handle(), kFadeTimer, 1);
}

void TVellForm::Fade() {
  const HWND h = host_->Handle();
  // Makes the repeating timer fire once. It must go before ProcessMessages, which could otherwise
  // dispatch another tick and start Fade inside itself.
  KillTimer(h, kFadeTimer);
  if (Application) Application->ProcessMessages();
  int alpha = 0;
  DWORD last = 0;
  while (alpha < 255) {
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. 4 ms after a step, for
    // example, the loop waits the 2 ms that remain.
    if (now - last <= kFadeInterval - 1) {
      // Sleep until the step is due rather than spin; the window layer's clock decides.
      Backend& backend = CurrentBackend();
      backend.Pump(true, backend.NowMs() + (kFadeInterval - (now - last)));
      continue;
    }
    last = now;
    alpha = std::min(alpha + kFadeStep, 255);
    if (AlphaAnimationEffect) SetLayeredWindowAttributes(h, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
  }
  if (!restore_pending_) ShowBorder();
  if (AlphaAnimationEffect) SetLayered(false, 255);
}

void TVellForm::ApplyWin7Style() {
  if (SupportWin7AutoSize && windows_above_5_ && SupportResize && host_)
    SetHostStyle(WS_THICKFRAME | kStyleSkinned);
}

void TVellForm::ApplyRegion() {
  if (!host_) return;
  const HWND h = host_->Handle();
  // A key colour takes precedence even without region data, in which case the window's region
  // stays as it was. A resizable form uses the data already stored, since the image's pixels give
  // a shape only for the image's own size.
  if (FormKillColor != clNone) {
    if (!SupportResize) BuildRegionData(*ImgForm(), FormKillColor, region_data_);
    if (region_data_.Size() > 0) {
      if (auto region = gdi::Region::FromData(region_data_.Bytes()))
        SetWindowRgn(h, &*region, TRUE);
    }
    return;
  }
  if (state_ == TVellFormState::QorMax) {
    const gdi::Region region(Rect{0, 0, Width(), Height()});
    SetWindowRgn(h, &region, TRUE);
  } else if (exborder_ && ExBorderRgn) {
    const gdi::Region region = gdi::Region::RoundRect(0, 0, Width() + 1, Height() + 1, 5, 5);
    SetWindowRgn(h, &region, TRUE);
  }
}

void TVellForm::AfterStateChange() {
  LayoutCaption();
  UpdateCaptionButtons();
  ApplyRegion();
}

void TVellForm::Maximize() {
  if (!host_) return;
  HideBorder();
  saved_left_ = host_->Left(), saved_top_ = host_->Top();
  // Must be set before SetWindowPos: the resize sends WM_NCCALCSIZE, and AutoSizeToRect could
  // otherwise bring normal_back_ to the work area's size, losing the one that Restore reads from
  // it.
  size_transition_ = true;
  const RECT work = GetWorkArea();
  SetWindowPos(host_->Handle(), nullptr, work.left, work.top, work.right - work.left,
               work.bottom - work.top, SWP_NOZORDER);
  state_ = TVellFormState::QorMax;
  AfterStateChange();
  if (OnVellFormMax) OnVellFormMax(this);
}

void TVellForm::Restore() {
  if (!host_) return;
  // Nothing remembered yet (never maximised) or a position at the edge: centre instead.
  if (saved_left_ == 0 || saved_top_ == 0 || saved_left_ == -1000 || saved_top_ == -1000) {
    RestoreCentred();
    return;
  }
  size_transition_ = true;
  SetWindowPos(host_->Handle(), nullptr, saved_left_, saved_top_, normal_back_->Width(),
               normal_back_->Height(), SWP_NOZORDER);
  state_ = TVellFormState::QorNormal;
  AfterStateChange();
  ShowBorder();
  if (OnVellFormRestore) OnVellFormRestore(this);
}

void TVellForm::RestoreCentred() {
  const RECT screen = GetScreenRect();
  const int w = normal_back_->Width(), h = normal_back_->Height();
  // A form 800 pixels wide on a 1920 pixel screen lands at x = 560.
  SetWindowPos(host_->Handle(), nullptr, (screen.right - screen.left - w) / 2,
               (screen.bottom - screen.top - h) / 2, w, h, SWP_NOZORDER);
  state_ = TVellFormState::QorNormal;
  AfterStateChange();
}

void TVellForm::Minimize() {
  // The command goes to the main form, not to this host; without a main form nothing happens.
  if (Application && Application->MainForm())
    SendMessage(Application->MainForm()->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void TVellForm::CloseQuery() {
  bool can_close = true;
  if (OnVellCloseQuery) OnVellCloseQuery(this, can_close);
  if (can_close && host_) host_->Close();
}

void TVellForm::MenuClick() {
  // The handler runs first, so it can still set or fill BtnPopuMenu before the check below.
  if (OnBtnMenuClick) OnBtnMenuClick(buttons_[kMenu]);
  if (!BtnPopuMenu || !buttons_[kMenu]) return;
  const TVellCaptionBtn* b = buttons_[kMenu];
  const TPoint at = ClientToScreen({b->Left(), b->Top() + b->Height()});
  BtnPopuMenu->Popup(at.x, at.y);
}

void TVellForm::Resized(int w, int h) {
  // A maximised form leaves normal_back_ untouched, because its size is the one Restore returns
  // to.
  if (state_ == TVellFormState::QorMax || w < min_size_.cx || h < min_size_.cy) return;
  normal_back_->SetSize(w, h);
  BuildNormalBack();
  // The border surrounds the form on both sides: 400 by 300 with ShadowWidth 16 becomes 432 by
  // 332.
  DrawBorderBack(w + 2 * ShadowWidth, h + 2 * ShadowWidth);
  AfterStateChange();
  Repaint();
  if (border_) UpdateBorder();
  if (OnUserChangeFormSize) OnUserChangeFormSize(this);
}

void TVellForm::AutoSizeToRect(const Rect& rect) {
  if (!SupportWin7AutoSize || !windows_above_5_ || size_transition_ || user_sizing_ ||
      restore_pending_ || state_ == TVellFormState::QorMax)
    return;
  const int w = rect.Width(), h = rect.Height();
  // Ends the recursion: work_back_ gets the new size before SetBounds below, so the WM_NCCALCSIZE
  // which that call causes returns here.
  if (w == work_back_->Width() && h == work_back_->Height()) return;
  normal_back_->SetSize(w, h);
  BuildNormalBack();
  work_back_ = std::make_unique<TBitmap>(*normal_back_);
  dirty_ = true;
  DrawBorderBack(w + 2 * ShadowWidth, h + 2 * ShadowWidth);
  host_->SetBounds(host_->Left(), host_->Top(), w, h);
  AfterStateChange();
  MoveBorder(rect.left, rect.top);
}

void TVellForm::SetFormSize(int w, int h) {
  const bool resizable = SupportResize;
  // Switched on for the length of the call, so that WM_NCCALCSIZE takes the resizable path and
  // ApplyRegion does not rebuild the region from the image; the old setting comes back below.
  SupportResize = true;
  if (host_) host_->SetBounds(host_->Left(), host_->Top(), w, h);
  Resized(w, h);
  user_sizing_ = false;
  SupportResize = resizable;
  RedrawNormalBack();
}

}  // namespace vt::skin
