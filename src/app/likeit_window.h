// The like-it window (Tfrmlikeit): a download button and pictures that open the program's share,
// rate and follow pages, on a direct form built from forms/likeit.form. Its texts, hints and
// fonts follow the language each time it is shown. Shown modally and freed by its opener; no
// window of the program opens it today.
#pragma once

#include "classlib/form.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_image.h"
#include "ui/direct/direct_label.h"

namespace vt::app {

class Tfrmlikeit : public classlib::TForm {
 public:
  explicit Tfrmlikeit(classlib::TComponent* owner);
  std::string ClassName() const override { return "Tfrmlikeit"; }

  direct::TVellDirectForm* VellDirectForm1 = nullptr;
  direct::TVellDirectLabel *lblTitle = nullptr, *lbldownload = nullptr, *lblrate = nullptr,
                           *lblshare = nullptr, *lblfollow = nullptr, *lblinfo = nullptr;
  direct::TVellDirectButton* btndownload = nullptr;
  direct::TVellDirectImage *imgrate = nullptr, *imgmail = nullptr, *imgface1 = nullptr,
                           *imgtwitter1 = nullptr, *imgface2 = nullptr, *imgtwitter2 = nullptr;

 private:
  void FormCreate();
  // The window's font, frame texts and its buttons, labels and pictures in the current language.
  void ApplyLanguage();
  void ApplyToButton(direct::TVellDirectButton& button);
  void ApplyToLabel(direct::TVellDirectLabel& label);
};

// The pages the window's pictures and its button open, by the handler's name
// ("btndownloadClick", "imgface1click"...); empty for any other name.
base::String LikeItPage(base::StringView handler);

// Makes Tfrmlikeit known to form resources.
void RegisterLikeItWindowClasses();

}  // namespace vt::app
