/*
 * Runs a modal message box by composing bitmaps and pushing them to a layered window. `Loaded`
 * cuts the image strips into frames; `Execute` then measures the text, lays the box out and paints
 * the parts that do not change into `message_`. `Show` copies that into `work_`, adds the close
 * button and the buttons in their current looks, and updates the window. Mouse and key events go
 * to `state_`, whose outcome `Handle` turns into a redraw, a window move or the end of the modal
 * loop.
 */
#include "ui/direct/message_box.h"

#include "platform/win/window.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/text_sprite.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using classlib::TMessage;
using TOutcome = TMessageBoxState::Outcome;

namespace {

// Text drawn onto the bitmap's rectangle as a sprite: alpha 255 wherever the text changed a
// pixel, the rest as it was.
void DrawText(TBitmap* target, const base::String& text, const classlib::TFont& font,
              const gdi::Rect& rect, unsigned format) {
  // The bitmap is both source and target, so the text blends with what is already painted under
  // it. The ellipsis flag shortens text that does not fit its rectangle.
  DrawTextSprite(target, target, rect, text, font.Gdi(),
                 format | gdi::DT_END_ELLIPSIS | gdi::DT_LEFT);
}

gdi::Size Measure(const classlib::TFont& font, const base::String& text) {
  // Measuring needs a canvas with the font selected, and a throwaway bitmap gives one before the
  // message bitmap has its size.
  TBitmap scratch;
  scratch.Canvas().font() = font.Gdi();
  return scratch.Canvas().TextExtent(text);
}

}  // namespace

// The window.

TVellMessageForm::TVellMessageForm(classlib::TComponent* owner) : TForm(owner) {
  SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  // Lets the form's own key handler see Escape, Return and the arrows.
  SetKeyPreview(true);
}

void TVellMessageForm::CreateParams(classlib::TCreateParams& params) {
  TForm::CreateParams(params);
  // `UpdateLayeredWindow` fails on a window without this style.
  params.ex_style |= win::WS_EX_LAYERED;
}

void TVellMessageForm::WndProc(TMessage& message) {
  if (message.Msg == win::WM_MOUSEACTIVATE) {
    // The click is still delivered as a mouse message; it just does not activate the window.
    message.Result = win::MA_NOACTIVATE;
    return;
  }
  if (message.Msg == win::WM_ERASEBKGND) {
    // A nonzero answer tells Windows that the background is done, so nothing is erased under the
    // layered picture.
    message.Result = 1;
    return;
  }
  TForm::WndProc(message);
}

// The component.

TVellMessageBox::TVellMessageBox(classlib::TComponent* owner)
    : TComponent(owner),
      font_title_(std::make_unique<classlib::TFont>()),
      font_msg_(std::make_unique<classlib::TFont>()),
      font_btn_(std::make_unique<classlib::TFont>()),
      form_split_(std::make_unique<skin::TVellPadding>()),
      img_form_(std::make_unique<TPngImage>()),
      img_shadow_(std::make_unique<TPngImage>()),
      img_close_(std::make_unique<TPngImage>()),
      img_logo_(std::make_unique<TPngImage>()),
      img_btn_(std::make_unique<TPngImage>()),
      img_msg_(std::make_unique<TPngImage>()),
      img_custom_(std::make_unique<TPngImage>()),
      btn_close_hint_(u"Close"),
      caption_yes_(u"Yes"),
      caption_no_(u"No"),
      caption_ok_(u"Ok"),
      skin_color_(skin::kNoTintColor),
      pic_(std::make_unique<classlib::TPicture>()) {}

TVellMessageBox::~TVellMessageBox() = default;

void TVellMessageBox::SetImgForm(const TPngImage* png) {
  AssignOwnedPng(img_form_, png);
}
void TVellMessageBox::SetImgShadow(const TPngImage* png) {
  AssignOwnedPng(img_shadow_, png);
}
void TVellMessageBox::SetImgClose(const TPngImage* png) {
  AssignOwnedPng(img_close_, png);
}
void TVellMessageBox::SetImgLogo(const TPngImage* png) {
  AssignOwnedPng(img_logo_, png);
}
void TVellMessageBox::SetImgBtn(const TPngImage* png) {
  AssignOwnedPng(img_btn_, png);
}
void TVellMessageBox::SetImgMsg(const TPngImage* png) {
  AssignOwnedPng(img_msg_, png);
}
void TVellMessageBox::SetImgCustom(const TPngImage* png) {
  AssignOwnedPng(img_custom_, png);
}

void TVellMessageBox::SetPic(const classlib::TPicture* picture) {
  // `Pic` hands out the same object, so a caller may pass it back; assigning it to itself is
  // skipped.
  if (picture != pic_.get()) pic_->Assign(picture);
}

void TVellMessageBox::Loaded() {
  TComponent::Loaded();
  // The message, button and close images are cut here and not when they are set, so they must be
  // in place before this runs. The form, logo and custom images are read again for each box. A
  // missing strip leaves null frames, which the drawing code tests for.
  for (int i = 0; i < 4; ++i) {
    icons_[i] = IsEmptyPng(img_msg_.get()) ? nullptr : skin::GetPngFrame(img_msg_.get(), 4, i);
    btn_frames_[i] = IsEmptyPng(img_btn_.get()) ? nullptr : skin::GetPngFrame(img_btn_.get(), 4, i);
  }
  for (int i = 0; i < 3; ++i)
    close_frames_[i] =
        IsEmptyPng(img_close_.get()) ? nullptr : skin::GetPngFrame(img_close_.get(), 3, i);
}

skin::PngPtr TVellMessageBox::SkinImage() {
  // At its natural size the skin is merely tinted. Otherwise it is cut at the two points from
  // `form_split_` and put together again at the layout's size, so the corners are not stretched.
  // Null means that the cut failed.
  if (layout_.width == img_form_->Width() && layout_.height == img_form_->Height())
    return skin::CopyPngTinted(img_form_.get(), skin_color_, 255);
  skin::NinePieces pieces;
  const gdi::Point p1{form_split_->Left(), form_split_->Top()};
  const gdi::Point p2{form_split_->Right(), form_split_->Bottom()};
  if (!skin::SplitPngNineSlice(img_form_.get(), p1, p2, skin_color_, 255, pieces)) return nullptr;
  return skin::ComposePngNineSlice(layout_.width, layout_.height, skin::Refs(pieces));
}

bool TVellMessageBox::ComposePlainSkin() {
  skin::PngPtr image = SkinImage();
  if (!image) return false;
  message_.SetSize(image->Width(), image->Height());
  // The skin is drawn over cleared pixels, so nothing of an earlier box shows through its
  // transparent parts.
  skin::ClearBitmap32(&message_);
  message_.Canvas().Draw(0, 0, *image);
  return true;
}

bool TVellMessageBox::BuildMessage(const base::String& title, const base::String& text,
                                   TMessageKind kind, TMessageButtons buttons) {
  // The first close frame, the first button frame and the form image are required; lacking one of
  // them switches the whole box to the plain look. The other images are optional.
  fallback_ = !close_frames_[0] || !btn_frames_[0] || IsEmptyPng(img_form_.get());
  if (fallback_) {
    SizeFallbackSkin();
  } else {
    skin_.form = {img_form_->Width(), img_form_->Height()};
    skin_.close_frame = {close_frames_[0]->Width(), close_frames_[0]->Height()};
    skin_.btn_frame = {btn_frames_[0]->Width(), btn_frames_[0]->Height()};
  }
  skin_.msg_strip = {img_msg_->Width(), img_msg_->Height()};
  const gdi::Size extent = Measure(*font_msg_, text);
  const win::RECT work = win::GetWorkArea();
  // The layout needs the skin sizes and the text extent, and the painting below needs the layout,
  // so this order is fixed. The extent is that of the text as measured before wrapping.
  layout_ = LayoutMessageBox(skin_, extent, buttons, {work.Width(), work.Height()});
  const bool composed = fallback_      ? ComposeFallbackBody()
                        : HasPicture() ? ComposePictureSkin()
                                       : ComposePlainSkin();
  if (!composed) return false;
  DrawCaptionBand(title);
  const gdi::Rect icon = DrawIcon(kind);
  if (!text.empty()) {
    // With an icon the text starts right of it and half a line lower; otherwise it is inset by the
    // caption height. With a margin of 8, a caption of 28 and no icon, it starts at 40, 40. Three
    // rows of a 14 pixel font get 3 * 16 = 48 pixels. `KeepToLimit` in the model counts with the
    // same offsets, so both must change together.
    const int aw = skin_.alpha_width;
    const bool has_icon = !IsEmptyPng(img_msg_.get());
    const int top = has_icon ? icon.top + extent.cy / 2 : aw + skin_.caption_height + 4;
    const int left = has_icon ? icon.right + 2 : aw + skin_.caption_height + 4;
    const gdi::Rect r{left, top, layout_.width - aw - 4, top + (extent.cy + 2) * layout_.rows};
    DrawText(&message_, text, *font_msg_, r, gdi::DT_WORDBREAK | gdi::DT_EDITCONTROL);
  }
  return true;
}

void TVellMessageBox::DrawCaptionBand(const base::String& title) {
  const int aw = skin_.alpha_width;
  int left = aw + 4;
  if (!IsEmptyPng(img_logo_.get())) {
    const int top = aw + (skin_.caption_height - img_logo_->Height()) / 2;
    message_.Canvas().Draw(left, top, *img_logo_);
    // The title moves right by the logo's width and a gap of 2.
    left = aw + 4 + img_logo_->Width() + 2;
  }
  if (title.empty()) return;
  const gdi::Size size = Measure(*font_title_, title);
  // The title ends after its own width or at the limit on the right, whichever comes first. In a
  // 320 wide box with a 20 wide close frame and no margin the limit is 296, and a longer title
  // ends in an ellipsis.
  const int right =
      std::min(left + size.cx, layout_.width - skin_.close_frame.cx - skin_.alpha_width - 4);
  const int top = aw + (skin_.caption_height - size.cy) / 2;
  if (right > left)
    DrawText(&message_, title, *font_title_, {left, top, right, top + size.cy}, gdi::DT_SINGLELINE);
}

gdi::Rect TVellMessageBox::DrawIcon(TMessageKind kind) {
  const int aw = skin_.alpha_width;
  const int left = aw + 4, top = aw + skin_.caption_height + 4;
  // The rectangle is one quarter of the strip, and it is returned even when no icon is drawn,
  // since the text is placed from it.
  gdi::Rect r{left, top, left + img_msg_->Width() / 4, top + img_msg_->Height()};
  const int index = static_cast<int>(kind);
  // The kind's value is the frame's index in the strip. A custom kind uses its own image, and the
  // rectangle then takes that image's size.
  if (index < 4 && icons_[index]) {
    message_.Canvas().Draw(left, top, *icons_[index]);
  } else if (kind == TMessageKind::mtCustom && !IsEmptyPng(img_custom_.get())) {
    message_.Canvas().Draw(left, top, *img_custom_);
    r = {left, top, left + img_custom_->Width(), top + img_custom_->Height()};
  }
  return r;
}

void TVellMessageBox::MakeForm() {
  // The form is made on the first call and kept for later boxes, so the handlers are attached
  // once. They capture this component, which is also the form's owner.
  if (form_) return;
  form_ = new TVellMessageForm(this);
  form_->OnMouseMove = [this](classlib::TObject*, classlib::TShiftState shift, int x, int y) {
    Handle(state_.Move({x, y}, shift.Contains(classlib::TShiftStateItem::ssLeft)));
  };
  form_->OnMouseDown = [this](classlib::TObject*, classlib::TMouseButton button,
                              classlib::TShiftState, int, int) {
    if (button == classlib::TMouseButton::mbLeft) Handle(state_.Press());
  };
  form_->OnMouseUp = [this](classlib::TObject*, classlib::TMouseButton button,
                            classlib::TShiftState, int, int) {
    if (button == classlib::TMouseButton::mbLeft) Handle(state_.Release());
  };
  form_->OnKeyDown = [this](classlib::TObject*, uint16_t& key, classlib::TShiftState) {
    Handle(state_.Key(key));
  };
  // A paint request pushes the finished picture again; there is no separate drawing path.
  form_->OnPaint = [this](classlib::TObject*) { Show(); };
}

void TVellMessageBox::Handle(TOutcome outcome) {
  switch (outcome) {
    case TOutcome::kRedraw:
      Show();
      break;
    case TOutcome::kDrag:
      // The press gave the form the mouse capture, and the system's move loop needs it released
      // first. The command then moves the window as if it were held by a title bar.
      win::ReleaseCapture();
      win::SendMessage(form_->Handle(), win::WM_SYSCOMMAND, win::SC_MOVE | 2, 0);
      break;
    case TOutcome::kClose:
      // Setting the modal result ends `ShowModal` in `Execute`, which reads the answer from
      // `state_`.
      form_->SetModalResult(state_.Result());
      break;
    case TOutcome::kNone:
      break;
  }
}

// Centred on the screen or over the owner, and moved inside the work area where that would
// put a part of the box outside it.
void TVellMessageBox::Place(classlib::TForm* owner, bool center_on_screen) {
  const int w = form_->Width(), h = form_->Height();
  const win::RECT work = win::GetWorkArea();
  // With neither a screen request nor an owner, the form's present position is the starting point.
  int left = form_->Left(), top = form_->Top();
  if (center_on_screen) {
    left = work.left + (work.Width() - w) / 2;
    top = work.top + (work.Height() - h) / 2;
  } else if (owner) {
    left = owner->Left() + (owner->Width() - w) / 2;
    top = owner->Top() + (owner->Height() - h) / 2;
  }
  // The left and top limits are applied last, so a box larger than the work area keeps its upper
  // left corner in view. On a work area 1920 wide, a 320 wide box meant for 1800 goes to 1600.
  left = std::max<int>(work.left, std::min<int>(left, work.right - w));
  top = std::max<int>(work.top, std::min<int>(top, work.bottom - h));
  form_->SetBounds(left, top, w, h);
}

void TVellMessageBox::Show() {
  // A failed build leaves `message_` with no width, and then there is nothing to push.
  if (!form_ || message_.Width() == 0) return;
  // Starting from a fresh copy removes the previous hot or pressed look; drawing on `message_`
  // itself would let the looks pile up.
  work_.Assign(&message_);
  TCanvas& c = work_.Canvas();
  const auto& close = state_.State(TMessageBoxState::kClose);
  // Pressed wins over hot, and hot over normal; the value is also the frame's index.
  const int close_state = close.down ? 2 : close.hot ? 1 : 0;
  if (fallback_)
    DrawFallbackClose(close);
  else if (close_frames_[close_state])
    c.Draw(layout_.close.left, layout_.close.top, *close_frames_[close_state]);
  DrawButton(TMessageBoxState::kFirst, layout_.first);
  DrawButton(TMessageBoxState::kSecond, layout_.second);
  win::RECT bounds{};
  // The position is asked of the window itself, so a redraw leaves the box where the user has
  // dragged it.
  win::GetWindowRect(form_->Handle(), &bounds);
  const win::POINT dst{bounds.left, bounds.top}, src{0, 0};
  const win::SIZE size{work_.Width(), work_.Height()};
  // `alpha_` fades the whole box on top of the alpha of each pixel.
  const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, static_cast<win::BYTE>(alpha_),
                                 win::AC_SRC_ALPHA};
  win::UpdateLayeredWindow(form_->Handle(), &dst, &size, &work_.Surface(), &src, 0, &blend,
                           win::ULW_ALPHA);
}

// The first button is Ok or No, the second Yes; a button shows down, hot, focused or normal.
void TVellMessageBox::DrawButton(TMessageBoxState::Part part, const gdi::Rect& rect) {
  // A left edge of -1 marks a button that this box does not have.
  if (rect.left == -1) return;
  const TPartState& s = state_.State(part);
  // The strip's order is normal, hot, down, focused, which differs from the order of precedence
  // tested here.
  const int frame = s.down ? 2 : s.hot ? 1 : s.focused ? 3 : 0;
  if (fallback_)
    DrawFallbackButton(s, rect);
  else if (btn_frames_[frame])
    work_.Canvas().Draw(rect.left, rect.top, *btn_frames_[frame]);
  else
    return;
  const bool yes_no = IsYesNo(buttons_);
  const base::String& caption = part == TMessageBoxState::kSecond ? caption_yes_
                                : yes_no                          ? caption_no_
                                                                  : caption_ok_;
  const gdi::Size size = Measure(*font_btn_, caption);
  // The caption is centred but never starts left of the button: 31 pixels in a 75 wide button
  // start 22 in. A wider one is cut at the right edge.
  const int left = rect.left + std::max(0, (rect.Width() - size.cx) / 2);
  const int top = rect.top + (rect.Height() - size.cy) / 2;
  DrawText(&work_, caption, *font_btn_,
           {left, top, std::min(left + size.cx, rect.right), top + size.cy}, gdi::DT_SINGLELINE);
}

int TVellMessageBox::Execute(const base::String& title, const base::String& text, TMessageKind kind,
                             TMessageButtons buttons, classlib::TForm* owner,
                             bool center_on_screen) {
  // An owner that is not a form gives null, and `Place` then keeps the form's position.
  if (!owner && !center_on_screen) owner = dynamic_cast<classlib::TForm*>(Owner());
  title_ = title;
  text_ = text;
  const bool built = BuildMessage(title, text, kind, buttons);
  if (!built) message_.SetSize(0, 0);  // never an earlier box's picture
  // `DrawButton` picks its captions by this member, so it must be set before the first `Show`.
  buttons_ = buttons;
  // Must follow `BuildMessage`, because the state tests the pointer against the new layout's
  // rectangles.
  state_.Start(layout_, buttons);
  MakeForm();
  // Sized before `Place`, which centres by the form's width and height.
  if (built) form_->SetBounds(form_->Left(), form_->Top(), message_.Width(), message_.Height());
  Place(owner, center_on_screen);
  Show();
  form_->ShowModal();
  // A close by the system leaves the result the box started with.
  const int result = state_.Result();
  // The result has to be read before this, as `Start` puts the default answer back.
  state_.Start(layout_, buttons);  // clears the looks between calls
  return result;
}

}  // namespace vt::direct
