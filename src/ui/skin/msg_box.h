// The classic skinned message dialog: a modal dialog form with the icon of the message's kind,
// the message word-wrapped to twice the width of the button row, and a centred row of PNG
// buttons. Enter answers with the first button, Escape with the last; a button whose result
// is 0 (Help) does not close the dialog. One dialog at a time: asking again while one shows
// brings it to the top and answers 2 (cancel) at once. The box is the dialog's frame painter:
// while the dialog shows, its caption, border, logo and close button come from the Resource.
#pragma once

#include <array>

#include "classlib/form.h"
#include "ui/skin/nc_paintor.h"
#include "ui/skin/png_button.h"

namespace vt::skin {

// Shared with the layered message box and the callers of both.
enum class TMessageKind { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMessageButton {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMessageButtons = classlib::TSet<TMessageButton>;
inline constexpr int kMessageButtonCount = 12;
// The modal result of each button, by its number.
inline constexpr int kMessageButtonResults[kMessageButtonCount] = {6, 7, 1, 2,  3, 4,
                                                                   5, 8, 9, 10, 0, 11};

// The dialog form: its icon, message and buttons; Enter and Escape through key preview.
class TMessageForm : public classlib::TForm {
 public:
  explicit TMessageForm(classlib::TComponent* owner);
  std::string ClassName() const override { return "TMessageForm"; }

  classlib::TControl* Image = nullptr;
  classlib::TControl* Message = nullptr;
  TVellPngButton* EnterButton = nullptr;
  TVellPngButton* EscapeButton = nullptr;
};

class TVellMsgBox : public TVellCoustomPaintor {
 public:
  explicit TVellMsgBox(classlib::TComponent* owner);
  ~TVellMsgBox() override;
  std::string ClassName() const override { return "TVellMsgBox"; }

  // The dialog's answer: the modal result of the button chosen, 2 when the dialog was closed
  // otherwise or another dialog of this box is showing.
  int MessageDlg(const base::String& caption, const base::String& msg, TMessageKind kind,
                 TMessageButtons buttons, int unused1 = 0, int unused2 = 0);

  // Cuts ImgMsg into its four icons (warning, error, information, confirmation).
  void Loaded() override;

  classlib::TFont* FontBtn() const { return font_btn_.get(); }
  classlib::TFont* FontMsg() const { return font_msg_.get(); }
  TPngImage* ImgBtn() const { return img_btn_.get(); }
  void SetImgBtn(const TPngImage* png) { img_btn_->Assign(png); }
  TPngImage* ImgMsg() const { return img_msg_.get(); }
  void SetImgMsg(const TPngImage* png) { img_msg_->Assign(png); }
  int ButonStateCount = 4;
  // Captions by button number; Yes, No and Ok are the published ones.
  std::array<base::String, kMessageButtonCount> ButtonCaptions;
  void SetBtnCaptionYes(const base::String& s) { ButtonCaptions[0] = s; }
  void SetBtnCaptionNo(const base::String& s) { ButtonCaptions[1] = s; }
  void SetBtnCaptionOk(const base::String& s) { ButtonCaptions[2] = s; }

  // The dialog while it shows, else null.
  TMessageForm* Dialog() const { return dialog_; }
  // Builds the dialog without showing it; the caller owns it.
  TMessageForm* CreateDialog(const base::String& msg, TMessageKind kind, TMessageButtons buttons);

 protected:
  // The whole frame bitmap outside the client area goes onto the dialog.
  void PaintFrame(classlib::TMessage& message) override;
  void PaintClient(classlib::TMessage& message) override;

 private:
  const TPngImage* Icon(TMessageKind kind) const;

  std::unique_ptr<classlib::TFont> font_btn_, font_msg_;
  PngPtr img_btn_, img_msg_;
  std::array<PngPtr, 4> icons_;
  TMessageForm* dialog_ = nullptr;
};

}  // namespace vt::skin
