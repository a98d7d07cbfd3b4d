// The news window (Tfrmnew): a classic skinned form from forms/news.form whose client area
// below the caption is a page of the news service in the embedded browser. Once its page has
// loaded it shows, slides up from below the work area until its bottom rests on the work
// area's bottom, stays a minute and fades out in 25 steps; the mouse on it stops the fade and
// it stays, fully opaque, until the user closes it. Created once by the main window and reused.
#pragma once

#include <memory>

#include "classlib/form.h"
#include "classlib/timer.h"
#include "platform/web/web_view.h"
#include "ui/skin/vell_form.h"

namespace vt::app {

class Tfrmnew : public classlib::TForm {
 public:
  // The page is shown by `view`, which the window keeps.
  Tfrmnew(classlib::TComponent* owner, std::unique_ptr<web::IWebView> view);
  ~Tfrmnew() override;
  std::string ClassName() const override { return "Tfrmnew"; }

  skin::TVellForm* VellForm1 = nullptr;
  classlib::TTimer *Timer1 = nullptr, *Timer2 = nullptr;

  // Set by the main window before StartNews: the page and, when both are above 0, its size.
  base::String Url;
  int PageWidth = 0, PageHeight = 0;

  // Takes the language's font and caption text, asks for the page and makes the window opaque;
  // the window shows once the page has loaded.
  void StartNews();

  web::IWebView& View() { return *view_; }
  // The window's opacity, 255 when it is not fading.
  int Alpha() const { return alpha_; }

 private:
  void FormCreate();
  void wb1NavigateComplete2();
  void Timer1Timer();
  void Timer2Timer();
  void VellForm1MouseEnter();
  // Styles the page (no scroll bars, border or margin) and shows the window; a page without a
  // body, or any failure here, closes the window instead.
  void ShowPage();
  void PlacePage();
  void SetAlpha(int alpha, bool blending);

  std::unique_ptr<web::IWebView> view_;
  int alpha_ = 255;
};

// Makes Tfrmnew and the classic skinned form known to form resources.
void RegisterNewsWindowClasses();

}  // namespace vt::app
