/*
 * Builds the support centre's window from its form resource, finds the skin parts in it by name
 * and ties the web page to the window's showing and closing. RegisterSupportFormClasses has to run
 * before a window is constructed, since the resource names classes that must be known by then. The
 * page does not follow the form by itself: PlaceView puts it over the client area as that lies at
 * the time of the call.
 */
#include "app/support_form.h"

#include "app/language.h"
#include "classlib/class_registry.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "ui/skin/skin_classes.h"

namespace vt::app {

namespace {

// A missing component and one of another type both give null from the cast and raise the same
// error, so a constructed window has all its parts.
template <class T>
T* Part(classlib::TComponent& root, const char16_t* name) {
  auto* found = dynamic_cast<T*>(root.FindComponent(name));
  if (!found) {
    throw classlib::Error("The support centre's form resource lacks " + base::ToUtf8(name));
  }
  return found;
}

}  // namespace

void RegisterSupportFormClasses() {
  skin::RegisterSkinClasses();
  classlib::RegisterClass("TFrmVellSupportForm", "TForm");
}

TFrmVellSupportForm::TFrmVellSupportForm(classlib::TComponent* owner, web::IWebView& view)
    : TForm(owner), view_(view) {
  InitFromResource("forms/support.form");
  NcRes = Part<skin::TVellNcResource>(*this, u"NcRes");
  NcPaintor = Part<skin::TVellNcPaintor>(*this, u"NcPaintor");
  MsgBox = Part<skin::TVellMsgBox>(*this, u"MsgBox");
  // The painter keeps the client height when it adds its frame; the width is set again so
  // that the client area is the page's size exactly.
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  // However it closes, the page goes with it; the window is hidden, never freed.
  OnClose = [this](classlib::TObject*, classlib::TCloseAction& action) {
    action = classlib::TCloseAction::caHide;
    view_.SetVisible(false);
  };
  ApplyLanguage();
}

// Uses NcRes and MsgBox, so the constructor calls it after finding them.
// TSupportWindow::ShowWindow calls it again before each showing, which picks up a language changed
// meanwhile.
void TFrmVellSupportForm::ApplyLanguage() {
  SetCaption(ReadLangString(u"Translation", Name() + u".caption", u"Support Center"));
  NcRes->Button(skin::TVellNcBtnEnum::vnbClose)->Hint =
      ReadLangString(u"GUI", u"ButtonClose", u"Close");
  MsgBox->SetBtnCaptionOk(ReadLangString(u"GUI", u"ButtonOK", u"OK"));
}

void TFrmVellSupportForm::PlaceView() {
  const win::HWND hwnd = Handle();
  win::RECT window{}, client{};
  win::GetWindowRect(hwnd, &window);
  win::GetClientRect(hwnd, &client);
  win::POINT origin{0, 0};
  win::ClientToScreen(hwnd, &origin);
  // The page is placed relative to the window's corner, not the screen: a window at 100,50 whose
  // client area starts at 101,80 gives the offset 1,30, which is the frame's thickness.
  view_.Place(win::CurrentBackend().NativeWindowId(hwnd), origin.x - window.left,
              origin.y - window.top, client.right - client.left, client.bottom - client.top);
  view_.SetVisible(true);
}

int TFrmVellSupportForm::MessageDlg(const base::String& caption, const base::String& text, int kind,
                                    int buttons) {
  // The mask drops bits that belong to no button. OK alone is 1 << 2, so 4. A kind outside 0 to 3,
  // such as -1 or 7, becomes 4 below, which shows no icon.
  const auto set = skin::TMessageButtons::FromBits(static_cast<uint32_t>(buttons) &
                                                   ((1u << skin::kMessageButtonCount) - 1));
  const int k = kind >= 0 && kind <= 3 ? kind : 4;
  return MsgBox->MessageDlg(caption, text, static_cast<skin::TMessageKind>(k), set);
}

}  // namespace vt::app
