/*
 * Ties the form control to its host window and carries the finished picture to the screen.
 * SetParent takes the host; Loaded then hooks the host's window procedure, makes the caption
 * buttons and sets the window styles, once. From there size and show messages arrive in HostProc
 * and lead to FullRepaint, which copies a clean frame to the back bitmap, draws the caption area
 * and the controls over it and hands the result to RefreshLayered. While paint_lock_ is set
 * RefreshLayered pushes nothing, so the methods here that set it also clear it when an exception
 * passes through.
 */
#include "ui/direct/direct_form.h"

#include "classlib/error.h"
#include "platform/win/window.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using namespace win;
using classlib::TMessage;
using classlib::TWinControl;

TVellDirectForm::TVellDirectForm(TComponent* owner)
    : TCustomControl(owner),
      caption_font_(std::make_unique<classlib::TFont>()),
      form_split_(std::make_unique<skin::TVellPadding>()) {
  using classlib::TControlStyleItem;
  SetControlStyle({TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                   TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks});
  SetAlign(classlib::TAlign::alClient);
  // Every image member starts as an empty picture, so the rest of the class tests Width() instead
  // of a null pointer, and Assign has an object to copy into.
  for (auto* img : {&img_form_, &img_shadow_, &img_btn_min_, &img_btn_max_, &img_btn_restore_,
                    &img_btn_close_, &img_btn_skin_, &img_btn_single_close_, &img_btn_single_min_,
                    &img_btn_menu_, &img_logo_, &img_caption_})
    *img = std::make_unique<TPngImage>();
  // The handler is looked up at the click, so OnVellFormClick may be set or changed at any time
  // after construction.
  OnClick = [this](classlib::TObject*) {
    if (OnVellFormClick) OnVellFormClick(this);
  };
}

// host_proc_ holds the host's own procedure once Loaded has run, hence the test of initialised_;
// host_ is already null if the host was removed first.
TVellDirectForm::~TVellDirectForm() {
  // Messages the host still gets must not reach the freed form.
  if (host_ && initialised_) host_->WindowProc = host_proc_;
}

// The host and the popup menu are plain pointers to objects owned elsewhere. Both were asked for a
// free notification, and this is where it arrives and the pointer is dropped.
void TVellDirectForm::Notification(TComponent* component, classlib::TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != classlib::TOperation::opRemove) return;
  if (component == host_) host_ = nullptr;
  if (component == popup_menu_) popup_menu_ = nullptr;
}

void TVellDirectForm::SetParent(TWinControl* parent) {
  TCustomControl::SetParent(parent);
  if (!parent || Designing()) return;
  auto* form = dynamic_cast<classlib::TCustomForm*>(parent);
  if (!form) throw classlib::Error(std::u16string_view(u"父控件必须是窗体"));
  // Moving to another form withdraws the request made to the old one, whose end no longer matters
  // here.
  if (host_ && host_ != form) host_->RemoveFreeNotification(this);
  host_ = form;
  host_->FreeNotification(this);
}

void TVellDirectForm::Loaded() {
  TCustomControl::Loaded();
  // Without a host there is nothing to hook, and a second pass would hook the host twice.
  if (Designing() || !host_ || initialised_) return;
  HookHost();
  CreateCaptionButtons();
  SetHostStyles();
  // Set before the event, so that a property changed inside a FirstFormShow handler already passes
  // the test in RepaintIfReady.
  initialised_ = true;
  if (FirstFormShow) FirstFormShow(this);
}

// Host.

void TVellDirectForm::HookHost() {
  // The old procedure must be saved before it is replaced. Run twice, this would save the hook
  // itself, and HostProc would then call itself without end.
  host_proc_ = host_->WindowProc;
  host_->WindowProc = [this](TMessage& m) { HostProc(m); };
}

// Messages that return here never reach the host's own procedure, except WM_SIZE, which HostSized
// passes on itself. Those that break go on to host_proc_ after the form has done its part.
void TVellDirectForm::HostProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      HostSized(m);
      return;
    case WM_SHOWWINDOW:
      if (m.WParam) {
        // The window is not visible yet, but this frame is the one it shows with.
        host_showing_ = true;
        FullRepaint();
        host_showing_ = false;
      }
      break;
    case WM_NCCALCSIZE:
      // The proposed rectangle is left as it came and default handling is skipped, so the client
      // area covers the whole window and no system caption or border takes space from it.
      m.Result = 1;
      return;
    case WM_NCHITTEST:
      if (LRESULT edge = SizingEdge(m.LParam); edge != HTNOWHERE) {
        m.Result = edge;
        return;
      }
      break;
    case classlib::CM_RECREATEWND:
      SetHostStyles();
      break;
  }
  host_proc_(m);
}

// The host takes its new size first, so that every control measures against it; the controls
// follow under the paint lock, and the full repaint pushes once.
void TVellDirectForm::HostSized(TMessage& m) {
  paint_lock_ = true;
  try {
    host_proc_(m);
    // A minimised host has no useful size: the control keeps its bounds and nothing is repainted
    // until the window comes back.
    if (!HostMinimized()) {
      const classlib::TPoint size = HostSize();
      SetBounds(0, 0, size.x, size.y);
    }
  } catch (...) {
    // A lock left set would stop all later pushes.
    paint_lock_ = false;
    throw;
  }
  paint_lock_ = false;
  if (!HostMinimized()) FullRepaint();
}

void TVellDirectForm::SetHostStyles() {
  HWND h = host_->Handle();
  DWORD style = WS_THICKFRAME | WS_MINIMIZEBOX;
  if (support_resize_) style |= WS_MAXIMIZEBOX | WS_CAPTION;
  // The bits are added to the present style, so whatever else the host set stays. WS_EX_LAYERED is
  // what UpdateLayeredWindow requires of a window.
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(GetWindowLong(h, GWL_STYLE) | style));
  SetWindowLong(h, GWL_EXSTYLE, static_cast<LONG>(GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED));
}

bool TVellDirectForm::HostMinimized() const {
  return host_ && host_->HasOwnWindow() && IsIconic(host_->Handle());
}

classlib::TPoint TVellDirectForm::HostSize() const {
  // Before a window exists the host's fields are the one source of its size.
  if (!host_->HasOwnWindow()) return {host_->Width(), host_->Height()};
  RECT r{};
  GetWindowRect(host_->Handle(), &r);
  return {r.Width(), r.Height()};
}

bool TVellDirectForm::HostMaximized() const {
  return host_ && host_->HasOwnWindow() && IsZoomed(host_->Handle());
}

// Pushing.

void TVellDirectForm::RefreshLayered() {
  if (Designing() || paint_lock_ || !host_ || HostMinimized() || back_bitmap_.Width() == 0) return;
  if (!HostShowing()) return;
  // The handler draws straight onto the finished picture. It runs ahead of the size test, so it
  // can be called for a frame that is then not pushed.
  if (OnVellFormPaint) OnVellFormPaint(this, back_bitmap_.Canvas());
  // A bitmap that lags behind a resize is never pushed: the push would size the window back.
  RECT bounds{};
  GetWindowRect(host_->Handle(), &bounds);
  if (back_bitmap_.Width() != bounds.Width() || back_bitmap_.Height() != bounds.Height()) return;
  // The target is the window's present position, so a push does not move it.
  const POINT dst{bounds.left, bounds.top}, src{0, 0};
  const SIZE size{back_bitmap_.Width(), back_bitmap_.Height()};
  // A constant alpha of 255 with AC_SRC_ALPHA leaves transparency to the pixels alone.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(host_->Handle(), &dst, &size, &back_bitmap_.Surface(), &src, 0, &blend,
                      ULW_ALPHA);
}

// A hidden window gets a full repaint as it shows: drawing and pushing before that (while a
// window, its controls and its language are made, each of which repaints) only delays its first
// frame.
bool TVellDirectForm::HostShowing() const {
  return host_showing_ || (host_->HasOwnWindow() && IsWindowVisible(host_->Handle()));
}

void TVellDirectForm::FullRepaint() {
  if (!host_ || !HostShowing()) return;
  // This goes first because it overwrites the back bitmap with the clean frame; anything drawn
  // earlier would be lost.
  BuildFrame();
  paint_lock_ = true;
  try {
    DrawCaptionArea();
    ComposeControls();
  } catch (...) {
    paint_lock_ = false;
    // What was composed before the failure is still shown, then the exception goes on to the
    // caller.
    RefreshLayered();
    throw;
  }
  paint_lock_ = false;
  RefreshLayered();
}

// While the form is still loading, setters store their value and the first full repaint picks it
// up.
void TVellDirectForm::RepaintIfReady() {
  if (!Designing() && initialised_) FullRepaint();
}

// Properties.

void TVellDirectForm::Assign(std::unique_ptr<TPngImage>& owned, const TPngImage* png) {
  // Null keeps the present image rather than clearing it, and assigning an image to itself is
  // skipped.
  if (png && png != owned.get()) owned->Assign(png);
}

void TVellDirectForm::SetImgForm(const TPngImage* png) {
  Assign(img_form_, png);
  RefreshLayered();
}

void TVellDirectForm::SetImgShadow(const TPngImage* png) {
  Assign(img_shadow_, png);
  RefreshLayered();
}

// The hint is stored as well as passed on, because CreateCaptionButtons reads it for buttons that
// do not exist yet.
void TVellDirectForm::SetButtonHint(CaptionButton which, const base::String& hint) {
  if (button_hints_[Index(which)] == hint) return;
  button_hints_[Index(which)] = hint;
  if (TVDFButton* b = buttons_[Index(which)]) b->SetHint(hint);
}

void TVellDirectForm::SetAlphaWidth(int value) {
  alpha_width_ = value;
  Invalidate();
}

void TVellDirectForm::SetAlpha(int value) {
  if (value == alpha_) return;
  alpha_ = value;
  RepaintIfReady();
}

void TVellDirectForm::SetSkinColor(classlib::TColor value) {
  if (value == skin_color_) return;
  skin_color_ = value;
  RepaintIfReady();
}

void TVellDirectForm::SetCaptionFont(const classlib::TFont* font) {
  caption_font_->Assign(font);
  UpdateCaption();
}

void TVellDirectForm::SetCaption(const base::String& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  UpdateCaption();
}

// This setter and the three after it only move the rectangle; the picture follows with the next
// full repaint.
void TVellDirectForm::SetLogoTopFix(int value) {
  if (value == logo_top_fix_) return;
  logo_top_fix_ = value;
  CalcLogoRect();
}

void TVellDirectForm::SetLogoLeftFix(int value) {
  if (value == logo_left_fix_) return;
  logo_left_fix_ = value;
  CalcLogoRect();
}

void TVellDirectForm::SetTitleTopFix(int value) {
  if (value == title_top_fix_) return;
  title_top_fix_ = value;
  CalcTitleRect();
}

void TVellDirectForm::SetTitleLeftFix(int value) {
  if (value == title_left_fix_) return;
  title_left_fix_ = value;
  CalcTitleRect();
}

// The disabled look: grey inside the shadow margin, the exact colours back when enabled again.
void TVellDirectForm::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  TCustomControl::SetEnabled(enabled);
  if (enabled) {
    if (disabled_copy_) back_bitmap_.Assign(disabled_copy_.get());
  } else {
    if (!disabled_copy_) disabled_copy_ = std::make_unique<TBitmap>();
    // Greying cannot be undone by calculation, so the coloured picture is copied before it.
    disabled_copy_->Assign(&back_bitmap_);
    skin::GrayscaleBitmapInner(&back_bitmap_, Margin());
  }
  RefreshLayered();
}

void TVellDirectForm::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDBLCLK && DoubleClick(m)) return;
  // The sizing grips belong to the host window, which answers for them.
  if (m.Msg == WM_NCHITTEST && SizingEdge(m.LParam) != HTNOWHERE) {
    // HTTRANSPARENT sends the hit test on to the window beneath, here the host, where HostProc
    // answers with the edge.
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
  if (m.Msg == classlib::CM_MOUSELEAVE) MouseLeft();
}

}  // namespace vt::direct
