// The About window (TFrmTKAbout): the program's version, the support address and the home page
// as links, and the thanks list, on a direct form built from forms/about.form. Its texts and
// fonts follow the language each time it is shown. Shown modally and freed by the main window.
#pragma once

#include "app/action_fault.h"
#include "app/version.h"
#include "classlib/form.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_label.h"

namespace vt::app {

class TFrmTKAbout : public classlib::TForm {
 public:
  explicit TFrmTKAbout(classlib::TComponent* owner);
  std::string ClassName() const override { return "TFrmTKAbout"; }

  direct::TVellDirectForm* VellDirectForm1 = nullptr;
  direct::TVellDirectLabel *lblver = nullptr, *lblverinfo = nullptr, *lblemail = nullptr,
                           *lblsupport = nullptr, *lblhome = nullptr, *lblweb = nullptr,
                           *lblthank = nullptr, *lbl = nullptr;

  // Tells that a link could not be opened, at once or once the opener has ended; set by the
  // window that shows this one.
  TLaterFault TellFault;

  // The version shown: the program file's own record, read at creation.
  const TFixedFileInfo& Version() const { return version_; }
  void SetVersion(const TFixedFileInfo& version) { version_ = version; }

 private:
  void FormCreate();
  void FormShow();
  void OpenLink(const base::String& address);
  // The window's font, frame texts and labels in the current language.
  void ApplyLanguage();

  TFixedFileInfo version_;
};

// The address the support label mails to.
base::String SupportMailAddress();

// Makes TFrmTKAbout known to form resources.
void RegisterAboutWindowClasses();

}  // namespace vt::app
