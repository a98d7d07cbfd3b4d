// The class library's form (TCustomForm, TForm): a windowed control on a top-level window,
// with its border style, stay-on-top style, showing and hiding, modal showing with a modal
// result, closing with a close query, key preview, the focused control, and the form's
// creation, show, destroy, activation and mouse-wheel events.
//
// A form starts hidden. Free() (or the form's owner) fires OnDestroy while the form is whole.
#pragma once

#include <memory>
#include <optional>

#include "classlib/canvas.h"
#include "classlib/resources.h"
#include "classlib/win_control.h"

namespace vt::classlib {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStateItem {
  fsCreating,
  fsVisible,
  fsShowing,
  fsModal,
  fsCreatedMDIChild,
  fsActivated
};
using TFormState = TSet<TFormStateItem>;

// The sizes a user may give a form by dragging its frame (0: no limit), as WM_GETMINMAXINFO
// tells them to the window system.
class TSizeConstraints : public TPersistent {
 public:
  std::string ClassName() const override { return "TSizeConstraints"; }
  void SetMinWidth(int v) { MinWidth = v; }
  void SetMinHeight(int v) { MinHeight = v; }
  void SetMaxWidth(int v) { MaxWidth = v; }
  void SetMaxHeight(int v) { MaxHeight = v; }
  // Narrows the track sizes of `info` to these limits.
  void Apply(win::MINMAXINFO& info) const;

  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  std::string ClassName() const override { return "TCustomForm"; }

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style);
  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool value) { key_preview_ = value; }
  TFormState FormState() const { return form_state_; }
  TSizeConstraints* Constraints() const { return constraints_.get(); }

  void Show() override;
  void Hide() override;
  // Shows the form and runs messages until a modal result is set and the close query allows
  // it; returns that result. Raises Error for a form that is already visible.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult result);
  // Asks OnCloseQuery, then OnClose; hides, frees or minimises the form as OnClose says.
  // Closing the main form ends the application; closing a modal form sets mrCancel.
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the message that is being handled has returned.
  void Release();

  TWinControl* ActiveControl() const { return active_control_; }
  // The control that has (or gets, once the form is active) the focus; a shown form gives
  // it the focus at once.
  void SetActiveControl(TWinControl* control);
  // A control's window got the focus: it is the active control, and the one that had it
  // before hears CM_EXIT, the new one CM_ENTER.
  void FocusChanged(TWinControl* control);
  bool Active() const;
  // Moves the focus to the next control in tab order.
  void SelectNext(TWinControl* current, bool forward, bool check_tab_stop);

  TCanvas& Canvas() { return *canvas_; }

  // Builds the form's components from a form resource (form_loader.h), then DoCreate.
  void InitFromResource(const std::string& path,
                        const TResourceSource& source = EmbeddedResources());
  // Fires OnCreate, then shows the form when its resource made it visible.
  void DoCreate();
  void ControlRemoved(TControl* control);
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  // A window form is never larger than the largest work area: a larger request (a size read from
  // a file or a reply, say) is clamped, so that no bitmap of the form's size grows without bound.
  void SetBounds(int left, int top, int width, int height) override;
  void WndProc(TMessage& message) override;
  void PaintWindow(win::HDC dc) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateHandle() override;
  void BeforeDestruction() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& action);
  virtual void Paint();

 private:
  friend class TWinControl;
  void VisibleChanged();
  void PlaceOnShow();
  void CloseModal();
  void ApplyStyles();
  bool FormDialogKey(TMessage& message);

  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  TFormStyle form_style_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  TWindowState window_state_ = TWindowState::wsNormal;
  bool key_preview_ = false;
  TFormState form_state_;
  TModalResult modal_result_ = mrNone;
  TWinControl* active_control_ = nullptr;
  TWinControl* entered_control_ = nullptr;  // the last control told CM_ENTER
  bool was_minimized_ = false;
  bool destroy_fired_ = false;
  bool show_pending_ = false;
  std::optional<int> pending_client_width_;
  std::optional<int> pending_client_height_;
  std::unique_ptr<TCanvas> canvas_;
  std::unique_ptr<TSizeConstraints> constraints_ = std::make_unique<TSizeConstraints>();
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  std::string ClassName() const override { return "TForm"; }
};

}  // namespace vt::classlib
