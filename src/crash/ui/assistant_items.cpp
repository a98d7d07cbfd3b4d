// The items of an assistant form: their properties, their measures and where they stand.
#include <algorithm>
#include <charconv>

#include "base/text.h"
#include "crash/ui/assistant.h"
#include "platform/gdi/system.h"
#include "platform/gdi/text_engine.h"
#include "platform/gdi/text_layout.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

// Control ids are this plus the item's index: 100 to 102 for the main buttons, clear of standard
// ids such as IDOK.
constexpr int kFirstItemId = 100;


// The height is the font's line height whatever the text, so an empty caption still has a height.
gdi::Size TextSize(const gdi::Font& font, std::u16string_view text) {
  gdi::TextEngine& engine = *gdi::DefaultTextEngine();
  return {engine.Width(font, text), engine.Metrics(font).height};
}

}  // namespace

const NVFonts& AssistantFonts() {
  // Built once and kept for the life of the process, because MakeWindow hands the controls the
  // address of the text font. Negative heights give the character height without the internal
  // leading.
  static const NVFonts fonts = [] {
    NVFonts f;
    f.text.face = u"Tahoma";
    f.text.height = -11;
    f.caption.face = u"Arial";
    f.caption.height = -15;
    f.message = f.caption;
    f.message.weight = gdi::FW_BOLD;
    return f;
  }();
  return fonts;
}

// Reads the leading digits and ignores what follows: "12px" gives 12. Text that does not start
// with a number gives 0, and the result is then clamped to the range.
int AssistantNumber(std::u16string_view value, int low, int high) {
  const std::string text = base::ToUtf8(value);
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars leaves n untouched when the number is too large, so the sign picks the limit:
  // twenty nines give "high", the same with a minus "low".
  if (ec == std::errc::result_out_of_range) n = text[0] == '-' ? low : high;
  else if (ec != std::errc()) n = 0;
  return static_cast<int>(std::clamp<long long>(n, low, high));
}

// Every other value counts as false, an empty one included.
bool AssistantBool(std::u16string_view value) {
  return base::SameText(value, std::string_view("yes")) || base::SameText(value, std::string_view("true")) ||
         value == u"1";
}

// ---- TNVItem

TNVItem::TNVItem(TNVForm& form, NVItemKind kind, std::u16string name)
    : form_(form), kind_(kind), name_(std::move(name)) {}

TNVItem::~TNVItem() = default;

TNVItem& TNVItem::Previous() const {
  const int n = form_.ItemCount();
  // Adding n keeps the dividend from going negative: in a form of 5 items, index 0 gives (0 + 4) %
  // 5 = 4, the last one.
  return *form_.Item((index_ + n - 1) % n);
}
TNVItem& TNVItem::Next() const { return *form_.Item((index_ + 1) % form_.ItemCount()); }

void TNVItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // Two switches act together: the item's own setting and the form's. The window is enabled only
  // when both allow it.
  if (window_) EnableWindow(window_, enabled_ && !disabled_by_form_);
}

void TNVItem::SetDisabledByForm(bool disabled) {
  disabled_by_form_ = disabled;
  // Passes the unchanged own setting again, just to bring the window up to date with the form's
  // switch.
  SetEnabled(enabled_);
}

void TNVItem::SetFocus() {
  if (!window_) return;
  win::SetFocus(window_);
  // Selects the whole text, so that typing replaces it.
  if (kind_ == NVItemKind::kEdit) SendMessage(window_, EM_SETSEL, 0, -1);
}

bool TNVItem::Focusable() const {
  // Needs a window, so nothing is focusable before the form is arranged.
  return enabled_ && takes_tab_ && window_ && IsWindowEnabled(window_) && IsWindowVisible(window_);
}

// The derived items test their own property names first and pass the rest on to here; an unknown
// name is ignored.
void TNVItem::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"Spacing") {
    spacing_ = AssistantNumber(value, -kMaxMeasure, kMaxMeasure);
  } else if (name == u"Enabled") {
    enabled_ = AssistantBool(value);
  } else if (name == u"OutputType") {
    // Looked for anywhere in the value and in either case, so it may stand among other words.
    own_section_ = base::UpperCase(value).find(u"OWNSECTION") != std::u16string::npos;
  } else if (name == u"OutputName") {
    output_name_ = value;
  }
}

// Needs the form's window, which becomes the parent, so positions count from the form's client
// area.
HWND TNVItem::MakeWindow(base::StringView cls, base::StringView text, DWORD style, const gdi::Rect& r) {
  style |= WS_CHILD;
  if (takes_tab_) style |= WS_TABSTOP;
  // The setters have no window to act on before this point, so the state collected so far goes
  // into the style.
  if (!enabled_ || disabled_by_form_) style |= WS_DISABLED;
  window_ = CreateControl(0, cls, text, style, r.left, r.top, r.Width(), r.Height(), form_.Window(),
                          kFirstItemId + index_);
  SendMessage(window_, WM_SETFONT, reinterpret_cast<WPARAM>(&AssistantFonts().text), 0);
  return window_;
}

// A one-line label ending in ":" or "?" is taken as the heading of the item below it, and BaseStep
// keeps the two close together.
bool TNVItem::HeadLabel() const {
  if (kind_ != NVItemKind::kLabel) return false;
  const auto& label = static_cast<const TNVLabel&>(*this);
  const std::u16string caption = label.Caption();
  return label.OneLine() && !caption.empty() && (caption.back() == u':' || caption.back() == u'?');
}

// Ends each PlaceItem: shows the window, if there is one, and moves y from the item's bottom edge
// to the top of the next. bounds_ must be set before.
void TNVItem::BaseStep(int& y) {
  y = bounds_.bottom;
  if (window_) ShowWindow(window_, SW_SHOWNA);
  // An explicit Spacing replaces all the rules below; a negative one pulls the next item up.
  if (spacing_ != 0) {
    y += spacing_;
    return;
  }
  // The last item adds no gap, since Arrange puts its own margin above the main buttons.
  if (index_ == form_.ItemCount() - 1) return;
  if (HeadLabel()) {
    y += 4;
    return;
  }
  const TNVItem& next = Next();
  if (next.kind_ != kind_) {
    // Recognises a run of heading and field pairs. For "Name:", edit, "Address:", edit, the gap
    // after the first edit is 8 and not 12, while each heading stays 4 above its edit.
    const bool label_pair = next.HeadLabel() && Previous().HeadLabel() && next.Next().kind_ == kind_;
    y += label_pair ? 8 : 12;
    return;
  }
  switch (kind_) {
    case NVItemKind::kButton: y += 4; break;
    case NVItemKind::kEdit: y += 6; break;
    default: y += 8; break;
  }
}

// ---- TNVButton

TNVButton::TNVButton(TNVForm& form, std::u16string name, std::u16string caption)
    : TNVItem(form, NVItemKind::kButton, std::move(name)), caption_(std::move(caption)) {}

void TNVButton::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  if (window_) SetWindowText(window_, Caption());
}

void TNVButton::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"MinWidth") {
    min_width_ = AssistantNumber(value, 0, kMaxMeasure);
  } else if (name == u"Caption") {
    caption_ = value;
  } else if (name == u"NoOwnerDraw") {
    no_owner_draw_ = AssistantBool(value);
  } else if (name == u"Visible") {
    invisible_ = !AssistantBool(value);
  } else {
    TNVItem::ApplyProperty(name, value);
  }
}

gdi::Size TNVButton::MainSize() const {
  // The width of -8 takes back the gap that Arrange reckons for the button. The height stays,
  // because Arrange takes the row's height from Next even when that is hidden.
  if (invisible_) return {-8, OwnerDrawn() ? 32 : 23};
  const NVFonts& f = AssistantFonts();
  // A caption 40 wide gives 60 and is raised to 75; one 60 wide gives 80.
  if (!OwnerDrawn()) return {std::max(TextSize(f.text, Caption()).cx + 20, 75), 23};
  return {std::max(TextSize(f.caption, Caption()).cx + 20, 85), 32};
}

// Used for the buttons a form adds itself; the three main ones are placed by Arrange. A caption 30
// wide gives 62 and is raised to 70.
void TNVButton::PlaceItem(int x, int& y) {
  const gdi::Size text = TextSize(AssistantFonts().text, Caption());
  const int width = std::max({text.cx + 32, 70, min_width_});
  bounds_ = {x, y, x + width, y + text.cy + 10};
  MakeWindow(kButtonClass, Caption(), BS_NOTIFY, bounds_);
  BaseStep(y);
}

// ---- TNVLabel

TNVLabel::TNVLabel(TNVForm& form, std::u16string name) : TNVItem(form, NVItemKind::kLabel, std::move(name)) {
  // Keeps labels out of the tab order: no WS_TABSTOP, and Focusable is false.
  takes_tab_ = false;
}

void TNVLabel::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  if (window_) SetWindowText(window_, Caption());
}

void TNVLabel::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"Caption") {
    caption_ = value;
  } else {
    TNVItem::ApplyProperty(name, value);
  }
}

void TNVLabel::PlaceItem(int x, int& y) {
  // y is the caller's, so the gap above shrinks by 2 and everything below moves up as well.
  y -= 2;
  const gdi::Font& font = AssistantFonts().text;
  gdi::TextEngine& engine = *gdi::DefaultTextEngine();
  // Items start at x = 21, so 25 pixels stay free on the right: a client width of 315 gives a
  // label from 21 to 290.
  const int width = form_.ClientWidth() - 46;
  const gdi::Rect r = gdi::LayoutText(engine, font, Caption(), gdi::Rect{0, 0, width, 0},
                                      gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX)
                          .calc_rect;
  const int line = engine.Metrics(font).height;
  // Set before BaseStep, which asks HeadLabel and through it whether the label has one line.
  one_line_ = r.Height() <= line;
  // At least one line high, so that an empty caption keeps its place.
  bounds_ = {x, y, x + width, y + std::max(r.Height(), line)};
  MakeWindow(kStaticClass, Caption(), SS_LEFT | SS_NOPREFIX, bounds_);
  BaseStep(y);
}

// ---- TNVEdit

TNVEdit::TNVEdit(TNVForm& form, std::u16string name) : TNVItem(form, NVItemKind::kEdit, std::move(name)) {}

void TNVEdit::SetOptional(bool optional) {
  optional_ = optional;
  form_.CheckContinue();
}

// While there is a window it holds the current text; before PlaceItem and after ForgetWindow,
// text_ does.
std::u16string TNVEdit::Text() const { return window_ ? GetWindowText(window_) : text_; }

void TNVEdit::SetText(std::u16string text) {
  text_ = std::move(text);
  // Written only when different, so that setting the same text does not disturb the control.
  if (window_ && GetWindowText(window_) != text_) SetWindowText(window_, text_);
  // Fires for changes made by code too. A handler that sets the text of the same edit on
  // kActionItem would call itself without end.
  form_.Fire(kActionItem, this);
}

void TNVEdit::SetColoured(bool coloured) {
  not_coloured_ = !coloured;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void TNVEdit::SetValid(bool valid) {
  not_valid_ = !valid;
  // Repaints because the form picks the text colour by validity; CheckContinue then updates Next.
  if (window_) InvalidateRect(window_, nullptr, TRUE);
  form_.CheckContinue();
}

bool TNVEdit::SetOwnSection(bool own) {
  // A single-line edit cannot have a section of its own: the call returns false and changes
  // nothing.
  if (own && lines_ <= 1) return false;
  own_section_ = own;
  return true;
}

void TNVEdit::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"Text") {
    std::u16string text = value;
    // "%lf%" stands for a line break: "a%lf%b" becomes "a", CR, LF, "b".
    for (size_t p; (p = text.find(u"%lf%")) != std::u16string::npos;) text.replace(p, 4, u"\r\n");
    text_ = std::move(text);
  } else if (name == u"Lines") {
    lines_ = AssistantNumber(value, 0, 200);
  } else if (name == u"Optional") {
    optional_ = AssistantBool(value);
  } else if (name == u"Colored") {
    not_coloured_ = !AssistantBool(value);
  } else if (name == u"Valid") {
    not_valid_ = !AssistantBool(value);
  } else {
    TNVItem::ApplyProperty(name, value);
  }
}

void TNVEdit::PlaceItem(int x, int& y) {
  const int width = form_.ClientWidth() - 46;
  const int line = TextSize(AssistantFonts().text, u"Gg").cy;
  // 0 and 1 both mean one line. With a line height of 13, three lines give 41.
  const int height = line * std::max(lines_, 1) + 2;
  DWORD style = ES_AUTOHSCROLL;
  // Drops ES_AUTOHSCROLL, so that long lines wrap. ES_WANTRETURN lets Enter break the line, and
  // PreTranslate passes the key through for such edits.
  if (lines_ > 1) style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
  // The window sits 2 pixels inside bounds_ on each side.
  MakeWindow(kEditClass, text_, style, gdi::Rect{x + 2, y + 2, x + 2 + width, y + 2 + height});
  bounds_ = {x, y, x + width + 4, y + height + 4};
  BaseStep(y);
}

// An optional edit passes whatever it holds; a required one needs text that is marked valid.
bool TNVEdit::AllowsContinue() const { return optional_ || (Valid() && !Text().empty()); }

void TNVEdit::ForgetWindow() {
  // The text is saved while the window still exists. A second call finds no window and keeps the
  // saved text, so Finish and Close may both call this.
  if (window_) text_ = GetWindowText(window_);
  window_ = nullptr;
}

// ---- TNVCheckBox

TNVCheckBox::TNVCheckBox(TNVForm& form, std::u16string name)
    : TNVItem(form, NVItemKind::kCheckBox, std::move(name)) {}

void TNVCheckBox::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  if (window_) SetWindowText(window_, caption_);
}

// Unlike TNVEdit::SetText this fires no event, so handlers do not hear of changes made by code.
void TNVCheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (!window_) return;
  SendMessage(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  InvalidateRect(window_, nullptr, TRUE);
}

void TNVCheckBox::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"Caption" || name == u"Text") {
    caption_ = value;
  } else if (name == u"Checked") {
    checked_ = AssistantBool(value);
  } else {
    TNVItem::ApplyProperty(name, value);
  }
}

void TNVCheckBox::PlaceItem(int x, int& y) {
  const gdi::Size text = TextSize(AssistantFonts().text, caption_);
  const int box_w = gdi::GetSystemMetrics(gdi::SM_CXMENUCHECK);
  const int box_h = gdi::GetSystemMetrics(gdi::SM_CYMENUCHECK);
  bounds_ = {x, y, x + text.cx + box_w + 8, y + std::max(text.cy, box_h)};
  // Owner-drawn, so the form's WM_DRAWITEM passes the drawing to the item and Command flips the
  // state.
  MakeWindow(kButtonClass, caption_, BS_OWNERDRAW | BS_NOTIFY, bounds_);
  SendMessage(window_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
  BaseStep(y);
}

// ---- TNVImage

TNVImage::TNVImage(TNVForm& form, std::u16string name) : TNVItem(form, NVItemKind::kImage, std::move(name)) {
  // An image makes no window; clicks on it are found by the form from its bounds.
  takes_tab_ = false;
}

void TNVImage::ApplyProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"Width") {
    width_ = AssistantNumber(value, 0, kMaxMeasure);
  } else if (name == u"Height") {
    height_ = AssistantNumber(value, 0, kMaxMeasure);
  } else if (name == u"File") {
    file_ = value;
  } else if (name == u"Clickable") {
    clickable_ = AssistantBool(value);
  } else if (name == u"Border") {
    border_ = AssistantBool(value);
  } else {
    TNVItem::ApplyProperty(name, value);
  }
}

// Frame counts both sides together, so half of it comes off each edge.
gdi::Rect TNVImage::Inner() const { return bounds_.Inflate(-Frame() / 2, -Frame() / 2); }

void TNVImage::SetBitmap(INVBitmap bitmap) {
  // Before placing, the bitmap is kept at full size, because PlaceItem may take the item's size
  // from it.
  if (!placed_) {
    bitmap_ = std::move(bitmap);
    return;
  }
  const gdi::Rect inner = Inner();
  // Once placed, the box is fixed: larger pictures are scaled down to it, smaller ones stay as
  // they are.
  if (bitmap && (bitmap->PixelWidth() > inner.Width() || bitmap->PixelHeight() > inner.Height()))
    bitmap = bitmap->Scaled(inner.Width(), inner.Height());
  bitmap_ = std::move(bitmap);
  form_.InvalidateItem(*this);
}

void TNVImage::PlaceItem(int x, int& y) {
  const int frame = Frame();
  if (!bitmap_ && !file_.empty()) bitmap_ = LoadBitmapFile(file_);
  // An explicit size wins, then the bitmap's, then 32 for an image without either.
  int w = width_ != 0 ? width_ : bitmap_ ? bitmap_->PixelWidth() : 32;
  int h = height_ != 0 ? height_ : bitmap_ ? bitmap_->PixelHeight() : 32;
  const RECT screen = GetScreenRect();
  // With a client width of 315 and no frame the width is at most 273; the height is at most a
  // third of the screen, 360 of 1080.
  w = std::min(w, form_.ClientWidth() - frame - 42);
  h = std::min(h, screen.Height() / 3);
  if (bitmap_ && (bitmap_->PixelWidth() != w || bitmap_->PixelHeight() != h)) {
    INVBitmap zoomed = bitmap_->Scaled(w, h);
    if (zoomed && zoomed->PixelWidth() > 0) {
      bitmap_ = std::move(zoomed);
      // The box follows the size of the bitmap that came back. If scaling fails, the old bitmap
      // and the wanted size stay.
      w = bitmap_->PixelWidth();
      h = bitmap_->PixelHeight();
    }
  }
  bounds_ = {x, y, x + w + frame, y + h + frame};
  // Set after bounds_, because from now on SetBitmap fits pictures to Inner.
  placed_ = true;
  BaseStep(y);
}

}  // namespace vt::crash
