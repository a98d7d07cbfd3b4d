// The support centre's window (FrmVellSupport): an ordinary borderless form from
// forms/support.form, framed by the non-client painter with a caption bar (logo, caption text,
// close button), a one-pixel border and no resizing. Its client area, 680 by 420, is where the
// feedback page shows; it is placed at the centre of the main form each time it shows. The
// close button hides it, and the page with it. Its message box shares the frame's skin.
#pragma once

#include "classlib/form.h"
#include "platform/web/web_view.h"
#include "ui/skin/msg_box.h"
#include "ui/skin/nc_paintor.h"

namespace vt::app {

class TFrmVellSupportForm : public classlib::TForm {
 public:
  static constexpr int kClientWidth = 680;
  static constexpr int kClientHeight = 420;

  // `view` shows the page in the client area; it is hidden when the window closes.
  TFrmVellSupportForm(classlib::TComponent* owner, web::IWebView& view);
  std::string ClassName() const override { return "TFrmVellSupportForm"; }

  skin::TVellNcResource* NcRes = nullptr;
  skin::TVellNcPaintor* NcPaintor = nullptr;
  skin::TVellMsgBox* MsgBox = nullptr;

  // The caption and the close button's hint in the current language.
  void ApplyLanguage();
  // Puts the page over the client area and shows it.
  void PlaceView();
  // The centre's skinned message box: kind 0 warning, 1 error, 2 information, 3 confirmation,
  // else no icon; `buttons` holds one bit per button by its number (OK is bit 2).
  int MessageDlg(const base::String& caption, const base::String& text, int kind, int buttons);

 private:
  web::IWebView& view_;
};

// Makes the window and the painter's classes known to form resources.
void RegisterSupportFormClasses();

}  // namespace vt::app
