/*
 * Builds a modal message box from skin images and runs it. CreateDialog measures the message off
 * screen, sizes and places the form, then adds the icon, the text and one button per requested
 * bit. MessageDlg shows that form and tears it down again. Loaded has to run first for the icons
 * to exist, since it cuts them out of the message image. The dialog_ pointer is the shared state:
 * it is set while a dialog runs and makes a second call answer cancel at once.
 */
#include "ui/skin/msg_box.h"

#include <algorithm>
#include <cmath>

#include "classlib/application.h"
#include "classlib/graphic_control.h"
#include "platform/gdi/text_layout.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;

namespace {

// DT_CALCRECT only measures and draws nothing. DT_EXPANDTABS has to match the flags in
// TMsgLabel::Paint, or a message with tabs would be measured at one width and drawn at another.
constexpr unsigned kCalc = gdi::DT_CALCRECT | gdi::DT_EXPANDTABS;

// The dialog's icon at its own size.
class TMsgImage : public TGraphicControl {
 public:
  // A null png leaves png_ empty, and Paint then draws nothing, so a kind without an icon needs no
  // special case.
  TMsgImage(TComponent* owner, const TPngImage* png) : TGraphicControl(owner) {
    if (png) png_.Assign(png);
  }

 protected:
  void Paint() override {
    if (!png_.Empty()) Canvas().Draw(0, 0, png_);
  }

 private:
  TPngImage png_;
};

// The message, word-wrapped in its font.
class TMsgLabel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.font() = Font()->Gdi();
    c.brush().style = gdi::BrushStyle::kClear;
    Rect r = ClientRect();
    c.DrawText(Caption(), r, gdi::DT_EXPANDTABS | gdi::DT_WORDBREAK);
  }
};

struct DialogUnits {
  int horz_margin, vert_margin, horz_spacing, vert_spacing;
};

// Turns dialog units into pixels: a quarter of the average letter width across, an eighth of the
// letter height down. With letters averaging 6 x 13 the margins are 12 and 13 and the spacings 15
// and 16.
DialogUnits UnitsOf(TCanvas& canvas) {
  const gdi::Size letters =
      canvas.TextExtent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int avg = letters.cx / 52, h = letters.cy;
  return {gdi::MulDiv(8, avg, 4), gdi::MulDiv(8, h, 8), gdi::MulDiv(10, avg, 4),
          gdi::MulDiv(10, h, 8)};
}

// The message on one line, else wrapped to twice the button row, and never wider than
// `max_width` (what the work area leaves it).
gdi::Size MeasureMessage(TCanvas& canvas, const base::String& msg, int row_width, int max_width) {
  Rect r{};
  canvas.DrawText(msg, r, kCalc | gdi::DT_SINGLELINE);
  // With a button row of 165 and plenty of room the limit is 330: a message 300 wide stays on one
  // line, one 500 wide is measured again with word breaks, which gives its new height.
  const int wrap = std::min(2 * row_width, max_width);
  if (wrap < r.right) {
    r = {0, 0, wrap, 0};
    canvas.DrawText(msg, r, kCalc | gdi::DT_WORDBREAK);
  }
  // DT_CALCRECT widens the rectangle for a single word longer than the limit, so the width is
  // capped once more.
  return {std::min<int>(r.right, max_width), r.bottom};
}

// Buttons for a box whose button strip is missing: four flat frames (normal, hot, pressed,
// disabled) with a one-pixel edge, so that the captions stand on something that can be seen
// and clicked.
constexpr int kPlainButtonWidth = 75, kPlainButtonHeight = 23, kPlainButtonFrames = 4;

// The frames lie side by side in one 300 x 23 image, the layout a button strip has. Every pixel
// gets alpha 255, so the buttons are opaque.
PngPtr PlainButtonStrip() {
  struct Look {
    TPngPixel face, edge;
  };
  const Look looks[kPlainButtonFrames] = {{{225, 225, 225, 0}, {173, 173, 173, 0}},
                                          {{251, 241, 229, 0}, {215, 120, 0, 0}},
                                          {{247, 228, 204, 0}, {153, 84, 0, 0}},
                                          {{240, 240, 240, 0}, {204, 204, 204, 0}}};
  PngPtr png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, kPlainButtonWidth * kPlainButtonFrames,
                                      kPlainButtonHeight);
  for (int y = 0; y < kPlainButtonHeight; ++y) {
    TPngPixel* row = png->Scanline(y);
    uint8_t* alpha = png->AlphaScanline(y);
    for (int x = 0; x < png->Width(); ++x) {
      // Column 150 gives frame 150 / 75 = 2 and fx = 0, the left edge of the pressed look.
      const int fx = x % kPlainButtonWidth;
      const bool edge =
          fx == 0 || fx == kPlainButtonWidth - 1 || y == 0 || y == kPlainButtonHeight - 1;
      const Look& look = looks[x / kPlainButtonWidth];
      row[x] = edge ? look.edge : look.face;
      alpha[x] = 255;
    }
  }
  return png;
}

}  // namespace

TMessageForm::TMessageForm(TComponent* owner) : TForm(owner) {}

TVellMsgBox::TVellMsgBox(TComponent* owner)
    : TVellCoustomPaintor(owner),
      font_btn_(std::make_unique<TFont>()),
      font_msg_(std::make_unique<TFont>()),
      img_btn_(std::make_unique<TPngImage>()),
      img_msg_(std::make_unique<TPngImage>()) {
  // The painter's frame shows just the logo and the close button here, and the size is fixed
  // because the layout is computed once, in CreateDialog.
  SetShowBtns({TVellNcBtnEnum::vnbLogo, TVellNcBtnEnum::vnbClose});
  SetResizeable(false);
}

TVellMsgBox::~TVellMsgBox() = default;

void TVellMsgBox::Loaded() {
  TVellCoustomPaintor::Loaded();
  // The old icons go first, so that a repeated call with an empty ImgMsg leaves none behind from
  // the previous strip.
  for (auto& icon : icons_) icon.reset();
  if (img_msg_->Empty()) return;
  for (int i = 0; i < 4; ++i) icons_[i] = GetPngFrame(img_msg_.get(), 4, i);
}

// None for the Custom kind and for a strip that could not be cut: they count as 0 x 0.
const TPngImage* TVellMsgBox::Icon(TMessageKind kind) const {
  // The order of TMessageKind is the order of the frames in ImgMsg: mtWarning is frame 0,
  // mtConfirmation frame 3.
  const int index = static_cast<int>(kind);
  return index < 4 ? icons_[index].get() : nullptr;
}

TMessageForm* TVellMsgBox::CreateDialog(const base::String& msg, TMessageKind kind,
                                        TMessageButtons buttons) {
  auto* form = new TMessageForm(Application);
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  form->SetKeyPreview(true);
  form->SetPosition(TPosition::poDesktopCenter);
  std::unique_ptr<TCanvas> canvas = DetachedCanvas();
  // The canvas carries the form's font for the spacing units and is switched to the message font
  // further down, before the text is measured.
  canvas->font() = form->Font()->Gdi();
  const DialogUnits u = UnitsOf(*canvas);

  // Without a button strip the buttons are plain ones, so the dialog can still be answered.
  PngPtr plain = img_btn_->Empty() ? PlainButtonStrip() : nullptr;
  const TPngImage* strip = plain ? plain.get() : img_btn_.get();
  // ButonStateCount describes a loaded strip only; the plain strip brings its own frame count.
  const int state_count = plain ? kPlainButtonFrames : ButonStateCount;
  // A strip without frames makes no buttons: there is no width to give them.
  const int frame_w =
      state_count > 0
          ? static_cast<int>(std::nearbyint(static_cast<double>(strip->Width()) / state_count))
          : 0;
  int count = 0;
  for (int bit = 0; bit < kMessageButtonCount; ++bit)
    if (state_count > 0 && buttons.Contains(static_cast<TMessageButton>(bit))) ++count;
  // Three buttons 75 wide with a spacing of 15 take 225 + 30 = 255.
  const int row_width = count ? frame_w * count + (count - 1) * u.horz_spacing : 0;

  canvas->font() = font_msg_->Gdi();
  const TPngImage* icon = Icon(kind);
  const int icon_w = icon ? icon->Width() : 0, icon_h = icon ? icon->Height() : 0;
  // The dialog, frame included, keeps within the work area's width.
  const win::RECT work = win::GetWorkArea();
  const int frame = form->Width() - form->ClientWidth();
  // For a work area 1920 wide, a frame of 6, margins of 12, an icon of 32 and a spacing of 15, the
  // text may take 1843. The lower bound of 1 keeps the width positive when nothing is left.
  const int max_text = std::max(
      1, static_cast<int>(work.Width()) - frame - 2 * u.horz_margin - icon_w - u.horz_spacing);
  const gdi::Size text = MeasureMessage(*canvas, msg, row_width, max_text);
  // The wider of the two rows decides: icon 32, text 200 and spacing 15 make 247, a button row of
  // 255 wins, and two margins of 12 give 279.
  const int client_w = 2 * u.horz_margin + std::max(icon_w + text.cx + u.horz_spacing, row_width);
  const int client_h =
      img_btn_->Height() + std::max(icon_h, text.cy) + u.vert_spacing + 2 * u.vert_margin;
  form->SetClientWidth(client_w);
  form->SetClientHeight(client_h);
  const win::RECT screen = win::GetScreenRect();
  const int form_left = (screen.right - screen.left) / 2 - form->Width() / 2;
  const int form_top = (screen.bottom - screen.top) / 2 - form->Height() / 2;
  // Centred on the whole screen, then pushed inside the work area. The outer max wins when the
  // form is larger than the work area, so its left and top edges stay visible.
  form->SetLeft(std::max<int>(work.left, std::min<int>(form_left, work.right - form->Width())));
  form->SetTop(std::max<int>(work.top, std::min<int>(form_top, work.bottom - form->Height())));

  auto* image = new TMsgImage(form, icon);
  image->SetName(u"Image");
  image->SetParent(form);
  image->SetVisible(kind != TMessageKind::mtCustom);
  // The shorter of icon and text is centred against the taller: beside an icon 32 high, a text 16
  // high starts 8 lower, and the icon stays at the margin.
  image->SetBounds(u.horz_margin, u.vert_margin + (icon_h < text.cy ? (text.cy - icon_h) / 2 : 0),
                   icon_w, icon_h);
  form->Image = image;

  auto* label = new TMsgLabel(form);
  label->SetName(u"Message");
  label->SetParent(form);
  label->SetFont(font_msg_.get());
  label->SetCaption(msg);
  label->SetBounds(image->Left() + icon_w + u.horz_spacing,
                   u.vert_margin + (text.cy < icon_h ? (icon_h - text.cy) / 2 : 0), text.cx,
                   text.cy);
  form->Message = label;

  const int top = std::max(text.cy, icon_h) + u.vert_margin + u.vert_spacing;
  // When the button row is the wider one this comes out as the margin: (279 - 255) / 2 = 12.
  int x = (client_w - row_width) / 2;
  // Buttons appear in the order of TMessageButton, whatever order the caller named them in. A zero
  // count skips the loop, as there are no frames to draw.
  for (int bit = 0; bit < kMessageButtonCount && count; ++bit) {
    if (!buttons.Contains(static_cast<TMessageButton>(bit))) continue;
    auto* button = new TVellPngButton(form);
    button->SetParent(form);
    button->SetButtonStateCount(state_count);
    button->SetImgButton(strip);
    for (TVellBtnStatus s :
         {TVellBtnStatus::bsNormal, TVellBtnStatus::bsOver, TVellBtnStatus::bsDown})
      button->SetStateFont(s, font_btn_.get());
    button->SetCaption(ButtonCaptions[bit]);
    // Called by hand because no form resource loads this button. The bounds below read its width
    // and height afterwards.
    button->Loaded();
    button->SetBounds(x, top, button->Width(), button->Height());
    x += button->Width() + u.horz_spacing;
    // The tag keeps the button's number, from which the key handler looks up the result.
    button->SetTag(bit);
    const int result = kMessageButtonResults[bit];
    button->OnClick = [form, result](TObject*) { form->SetModalResult(result); };
    // The first button stays the Enter button, while each pass replaces the Escape button. Yes, No
    // and Cancel give Enter 6 and Escape 2; a lone OK answers 1 to both.
    if (!form->EnterButton) form->EnterButton = button;
    form->EscapeButton = button;
  }
  form->OnKeyDown = [form](TObject*, uint16_t& key, TShiftState) {
    auto result_of = [](const TVellPngButton* b) { return kMessageButtonResults[b->Tag()]; };
    // Without buttons Escape still closes the dialog, as cancel.
    if (key == win::VK_ESCAPE)
      form->SetModalResult(form->EscapeButton ? result_of(form->EscapeButton) : mrCancel);
    else if (key == win::VK_RETURN && form->EnterButton)
      form->SetModalResult(result_of(form->EnterButton));
  };
  return form;
}

int TVellMsgBox::MessageDlg(const base::String& caption, const base::String& msg, TMessageKind kind,
                            TMessageButtons buttons, int, int) {
  // ShowModal keeps handling messages, so a second call can arrive while the first is still
  // waiting.
  if (dialog_) {
    win::BringWindowToTop(dialog_->Handle());
    return mrCancel;
  }
  TMessageForm* form = CreateDialog(msg, kind, buttons);
  form->SetCaption(caption);
  dialog_ = form;
  // Cleans up on every way out, exceptions included, after the modal result has been taken. The
  // painter lets go of the form before it is freed, and dialog_ is cleared last.
  struct Done {
    TVellMsgBox* box;
    ~Done() {
      box->SetControl(nullptr);
      box->dialog_->Free();
      box->dialog_ = nullptr;
    }
  } done{this};
  SetControl(form);
  return form->ShowModal();
}

void TVellMsgBox::PaintFrame(TMessage& message) {
  TVellCoustomPaintor::PaintFrame(message);
  CopyFrame(message, true);
}

void TVellMsgBox::PaintClient(TMessage& message) {
  TVellCoustomPaintor::PaintClient(message);
  CopyClient(message);
}

}  // namespace vt::skin
