/*
 * Holds the pictures, colours and measures of a skinned frame and turns them into parts the
 * painter can draw at once. Loaded does this after the properties are read: it cuts button strips
 * into state frames, splits the border image, prepares the caption and cuts the composed skin at
 * the caption height. A strip that is empty gives null frames, which the drawing code skips. The
 * hint window shows and hides itself by two timers.
 */
#include "ui/skin/nc_resource.h"

#include "platform/gdi/system.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;

namespace nc {

void TVellCaptionBtn::Cut(TPngImage* strip, int count, std::vector<PngPtr>& frames) {
  frames.clear();
  if (strip->Empty()) return;
  for (int i = 0; i < count; ++i) frames.push_back(GetPngFrame(strip, count, i));
}

const TPngImage* TVellCaptionBtn::Pick(const std::vector<PngPtr>& frames, int index) {
  if (frames.empty()) return nullptr;
  // An index beyond the strip falls back to frame 0, so a button with two frames shows the first
  // one for state 2.
  if (index < 0 || index >= static_cast<int>(frames.size())) index = 0;
  return frames[index].get();
}

void TVellCaptionBtn::RebuildFrames() {
  Cut(img_btn_.get(), BtnStateCount, frames_);
}

const TPngImage* TVellCaptionBtn::GetFrame(int index) const {
  return Pick(frames_, index);
}

void TVellMaxBtn::RebuildFrames() {
  TVellCaptionBtn::RebuildFrames();
  Cut(img_restore_.get(), BtnStateCount, restore_frames_);
}

const TPngImage* TVellMaxBtn::GetFrame(int index) const {
  // The painter adds 10 while the window is maximised: 12 becomes restore frame 2.
  return index >= 10 ? Pick(restore_frames_, index - 10) : TVellCaptionBtn::GetFrame(index);
}

gdi::Size TVellFormLogo::Size() const {
  const TPngImage* f = GetFrame(0);
  if (ImgBtn()->Empty() || BtnStateCount == 0 || !f || f->Empty()) return {0, 0};
  return {f->Width(), f->Height()};
}

}  // namespace nc

namespace {
bool CompositionOn() {
  return win::DwmIsCompositionEnabled();
}
}  // namespace

TVellFormCaption::TVellFormCaption()
    : Height(gdi::GetSystemMetrics(gdi::SM_CYCAPTION) + gdi::GetSystemMetrics(gdi::SM_CYDLGFRAME)) {
}

void TVellFormCaption::SetColorBkgr(TColor color) {
  color_ = color;
  solid_ = CreateSolidPng(10, 10, color_, 255);
}

void TVellFormCaption::Prepare() {
  if (ImgBkgr()->Empty()) {
    solid_ = CreateSolidPng(10, 10, color_, 255);
    return;
  }
  if (PngPtr rgba = GetPngFrame(ImgBkgr(), 1, 0)) SetImgBkgr(rgba.get());
}

TVellFormBorder::TVellFormBorder() {
  const int w = CompositionOn() ? 0 : gdi::GetSystemMetrics(gdi::SM_CXDLGFRAME);
  Right = Bottom = Top = Left = w;
}

void TVellFormBorder::SetColorBkgr(TColor color) {
  color_ = color;
  MakePieces();
}

void TVellFormBorder::MakePieces() {
  // Dropped first, so a failed split leaves no pieces of the old image. The widths give the cut
  // points, so they have to be set before this runs.
  for (auto& p : pieces_) p.reset();
  TPngImage* img = ImgBkgr();
  if (img->Empty()) {
    for (auto& p : pieces_) p = CreateSolidPng(10, 10, color_, 255);
    return;
  }
  NinePieces n;
  if (!SplitPngNineSlice(img, {Left, Top}, {img->Width() - Right, img->Height() - Bottom},
                         kNoTintColor, 255, n))
    return;
  // DrawBorder counts on this order: its rectangle table uses the same indexes.
  PngPtr* order[9] = {&n.top_left,    &n.top,    &n.top_right, &n.right, &n.bottom_right,
                      &n.bottom_left, &n.bottom, &n.left,      &n.centre};
  for (int i = 0; i < 9; ++i) pieces_[i] = std::move(*order[i]);
}

// Needs both images. The bitmap takes the larger of each side: a 400 by 300 shadow and a 300 by
// 350 skin give 400 by 350, with the skin at its own size and the shadow stretched over the whole.
// A caption height of 30 then cuts it into rows 0-30 and 30-350.
void TVellFormSkin::Compose(int caption_height) {
  if (shadow_->Empty() || skin_->Empty()) return;
  const int w = std::max(shadow_->Width(), skin_->Width());
  const int h = std::max(shadow_->Height(), skin_->Height());
  if (!composed_) composed_ = std::make_unique<TBitmap>();
  composed_->SetSize(w, h);
  composed_->Canvas().Draw(0, 0, *skin_);
  composed_->Canvas().StretchDraw(Rect{0, 0, w, h}, *shadow_);
  // Keeps a caption higher than the image from turning the client crop upside down.
  const int top = std::clamp(caption_height, 0, h);
  caption_ = CropBitmap32(composed_.get(), Rect{0, 0, w, top});
  client_ = CropBitmap32(composed_.get(), Rect{0, top, w, h});
}

TVellNcHintWnd::TVellNcHintWnd(TComponent* owner) : THintWindow(owner) {
  SetColor(0xE1FFFF);
}

// Each call starts the wait of two seconds again with the newest text. The place is taken from the
// pointer now, not when the hint shows.
void TVellNcHintWnd::Arm(const base::String& text) {
  const win::HWND h = Handle();
  win::KillTimer(h, kShowTimer);
  if (IsShowing()) SetVisible(false);
  rect_ = CalcHintRect(100, text);
  win::POINT p;
  win::GetCursorPos(&p);
  rect_ = rect_.Offset(p.x, p.y + gdi::GetSystemMetrics(gdi::SM_CYCURSOR) / 2);
  text_ = text;
  win::SetTimer(h, kShowTimer, 2000);
}

void TVellNcHintWnd::Stop() {
  // Asked first so that stopping a hint without a window does not go through Handle().
  if (!HasOwnWindow()) return;
  win::KillTimer(Handle(), kShowTimer);
  win::KillTimer(Handle(), kHideTimer);
  if (Visible()) SetVisible(false);
}

void TVellNcHintWnd::WndProc(TMessage& m) {
  if (m.Msg != win::WM_TIMER) return THintWindow::WndProc(m);
  if (m.WParam == kShowTimer) {
    // Timers repeat until killed, so the show timer is ended by hand before the hide timer of 1.5
    // seconds starts.
    win::KillTimer(Handle(), kShowTimer);
    win::SetTimer(Handle(), kHideTimer, 1500);
    ActivateHint(rect_, text_);
  } else if (m.WParam == kHideTimer) {
    Stop();
  }
}

TVellNcResource::TVellNcResource(TComponent* owner)
    : TComponent(owner),
      logo_(std::make_unique<nc::TVellFormLogo>()),
      max_(std::make_unique<nc::TVellMaxBtn>()),
      caption_(std::make_unique<TVellFormCaption>()),
      client_(std::make_unique<TVellFormClient>()),
      border_(std::make_unique<TVellFormBorder>()),
      layer_(std::make_unique<TVellFormSkin>()) {
  using E = TVellNcBtnEnum;
  const E plain[] = {E::vnbCustom1, E::vnbSkin, E::vnbMenu, E::vnbMinimize, E::vnbClose};
  for (int i = 0; i < 5; ++i) {
    plain_[i] = std::make_unique<nc::TVellCaptionBtn>(plain[i]);
    // buttons_ only points at the buttons; plain_, logo_ and max_ own them.
    buttons_[static_cast<int>(plain[i])] = plain_[i].get();
  }
  buttons_[static_cast<int>(E::vnbLogo)] = logo_.get();
  buttons_[static_cast<int>(E::vnbMaximize)] = max_.get();
}

TVellNcResource::~TVellNcResource() = default;

void TVellNcResource::Loaded() {
  TComponent::Loaded();
  for (nc::TVellCaptionBtn* b : buttons_)
    if (b) b->RebuildFrames();
  border_->MakePieces();
  caption_->Prepare();
  // Needs the final caption height, since that is where the skin is cut.
  layer_->Compose(caption_->Height);
}

void TVellNcResource::PopHint(const base::String& text) {
  if (!ShowHint) return;
  // Made on first use, with this component as owner.
  if (!hint_) hint_ = new TVellNcHintWnd(this);
  hint_->Arm(text);
}

void TVellNcResource::HideHint() {
  if (hint_) hint_->Stop();
}

}  // namespace vt::skin
