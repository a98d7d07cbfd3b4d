#include "app/news_window.h"

#include "app/apply_language.h"
#include "app/language.h"
#include "app/news_rules.h"
#include "classlib/class_registry.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "ui/skin/skin_classes.h"

namespace vt::app {

namespace {

// The page's place in the window: below the caption, inside the one-pixel border.
constexpr int kPageLeft = 1;
constexpr int kPageTop = 25;

constexpr int kSlideStep = 20;
constexpr unsigned kLingerMs = 60000;
constexpr unsigned kFadeMs = 33;
constexpr int kFadeStep = 10;
constexpr int kFadeEnd = 5;

// Throws in the page when it has no body, so that the view reports the script as failed.
constexpr char16_t kStylePage[] =
    u"(function () {"
    u"  var body = document.body;"
    u"  if (!body || typeof body !== 'object') throw new Error('The page has no body.');"
    u"  body.scroll = 'no';"
    u"  body.style.overflow = 'hidden';"
    u"  body.style.border = 'none';"
    u"  body.style.margin = '0px';"
    u"})();";

template <class T>
T* NewsPart(classlib::TComponent& root, const char16_t* name) {
  auto* found = dynamic_cast<T*>(root.FindComponent(name));
  if (!found) throw classlib::Error("The news window's form resource lacks " + base::ToUtf8(name));
  return found;
}

}  // namespace

void RegisterNewsWindowClasses() {
  skin::RegisterSkinClasses();
  classlib::RegisterClass("Tfrmnew", "TForm");
}

Tfrmnew::Tfrmnew(classlib::TComponent* owner, std::unique_ptr<web::IWebView> view)
    : TForm(owner), view_(std::move(view)) {
  using classlib::TNotifyEvent;
  using classlib::TObject;
  PublishMethod<TNotifyEvent>("VellForm1MouseEnter", [this](TObject*) { VellForm1MouseEnter(); });
  PublishMethod<TNotifyEvent>("Timer1Timer", [this](TObject*) { Timer1Timer(); });
  PublishMethod<TNotifyEvent>("Timer2Timer", [this](TObject*) { Timer2Timer(); });
  InitFromResource("forms/news.form");
  VellForm1 = NewsPart<skin::TVellForm>(*this, u"VellForm1");
  Timer1 = NewsPart<classlib::TTimer>(*this, u"Timer1");
  Timer2 = NewsPart<classlib::TTimer>(*this, u"Timer2");
  view_->OnNavigateComplete = [this](const base::String&) { wb1NavigateComplete2(); };
  // However it closes (its close button, the end of the fade, a page it cannot show), the page
  // goes with it and nothing moves it any more.
  OnClose = [this](TObject*, classlib::TCloseAction&) {
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    view_->SetVisible(false);
  };
}

Tfrmnew::~Tfrmnew() {
  view_->OnNavigateComplete = nullptr;
}

void Tfrmnew::StartNews() {
  classlib::TFont& font = *Font();
  font.SetSize(GetLangFontSize());
  font.SetCharset(GetLangCharset());
  font.SetName(GetLangFontName());
  CopyFontBasics(*VellForm1->CaptionFont(), font);
  VellForm1->SetCaption(ReadLangString(u"Message", u"Newsletter", u"Newsletter"));
  Timer1->SetEnabled(false);
  Timer2->SetEnabled(false);
  SetAlpha(255, false);
  view_->SetVisible(false);
  view_->Navigate(Url);
}

void Tfrmnew::wb1NavigateComplete2() {
  try {
    ShowPage();
  } catch (const std::exception&) {
    Close();
  }
}

void Tfrmnew::ShowPage() {
  view_->ExecScript(kStylePage);
  Show();
  PlacePage();
  view_->SetVisible(true);
  Timer1->SetEnabled(true);
}

// The page is a child of the window's own native window (the browser helper takes its id), so
// it moves, slides and closes with the window. Its place is given in that window's pixels.
void Tfrmnew::PlacePage() {
  const win::HWND hwnd = Handle();
  win::RECT window{};
  win::GetWindowRect(hwnd, &window);
  win::POINT origin{0, 0};
  win::ClientToScreen(hwnd, &origin);
  view_->Place(win::CurrentBackend().NativeWindowId(hwnd), origin.x - window.left + kPageLeft,
               origin.y - window.top + kPageTop, Width() - 2, Height() - 26);
}

void Tfrmnew::Timer1Timer() {
  const int resting = NewsRestingTop(win::GetWorkArea(), Height());
  int top = Top() - kSlideStep;
  if (top <= resting) {
    top = resting;
    Timer1->SetEnabled(false);
    Timer2->SetInterval(kLingerMs);
    Timer2->SetEnabled(true);
  }
  SetBounds(Left(), top, Width(), Height());
}

void Tfrmnew::Timer2Timer() {
  if (Timer2->Interval() > kFadeMs) Timer2->SetInterval(kFadeMs);
  SetAlpha(alpha_ - kFadeStep, true);
  // Ends at 5 or below, so a start other than 255 cannot step past the end.
  if (alpha_ <= kFadeEnd) Close();
}

void Tfrmnew::VellForm1MouseEnter() {
  Timer2->SetEnabled(false);
  SetAlpha(255, false);
}

void Tfrmnew::SetAlpha(int alpha, bool blending) {
  alpha_ = alpha;
  if (!HandleAllocated()) return;
  const win::HWND h = Handle();
  const auto ex = static_cast<win::DWORD>(win::GetWindowLongPtr(h, win::GWL_EXSTYLE));
  if (blending) {
    win::SetWindowLongPtr(h, win::GWL_EXSTYLE, ex | win::WS_EX_LAYERED);
    win::SetLayeredWindowAttributes(h, 0, static_cast<win::BYTE>(alpha), win::LWA_ALPHA);
  } else if (ex & win::WS_EX_LAYERED) {
    win::SetLayeredWindowAttributes(h, 0, 255, win::LWA_ALPHA);
    win::SetWindowLongPtr(h, win::GWL_EXSTYLE, ex & ~win::WS_EX_LAYERED);
  }
}

}  // namespace vt::app
