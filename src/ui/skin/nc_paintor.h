// The non-client painter: gives an ordinary form a skinned frame without changing the form. It
// hooks the form's window procedure and answers the non-client messages that the window layer
// sends (frame size, hit test, frame painting, activation, the mouse over the caption), and
// paints a caption band with logo, caption buttons and title, a border and a client background
// from a TVellNcResource. There is no system-drawn frame to compose with, so the painter draws
// the whole frame itself. Without a resource the form stays unhooked.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "classlib/form.h"
#include "ui/skin/nc_resource.h"

namespace vt::skin {

class TVellCoustomPaintor;
using TOnNcBtnClick = std::function<void(TVellCoustomPaintor* sender, TVellNcBtnEnum btn)>;
using TOnDrawBtnEvent = std::function<void(TVellCoustomPaintor* sender, TVellNcBtnEnum btn,
                                           classlib::TCanvas& canvas, const Rect& rect)>;

// Why the form is restyled.
enum class TNcRestyle { Load, Attach, NewResource, Resizeable, Recreated };

class TVellCoustomPaintor : public classlib::TComponent {
 public:
  explicit TVellCoustomPaintor(classlib::TComponent* owner);
  ~TVellCoustomPaintor() override;
  std::string ClassName() const override { return "TVellCoustomPaintor"; }
  void Loaded() override;

  // Attaches to a form (hooking and restyling it unless it is loading) or, with null,
  // detaches and gives the form its own window procedure back.
  virtual void SetControl(classlib::TCustomForm* form);
  classlib::TCustomForm* Control() const { return form_; }
  bool Hooked() const { return static_cast<bool>(saved_proc_); }

  TVellNcResource* Resource() const { return resource_; }
  void SetResource(TVellNcResource* resource);
  bool Resizeable() const { return resizeable_; }
  void SetResizeable(bool value);
  TVellShowNcBtns ShowBtns() const { return show_btns_; }
  void SetShowBtns(TVellShowNcBtns buttons);
  TVellWndFixSize* FixSize() const { return fix_size_.get(); }
  bool ShowCaption = true, ShowBorder = true, ShowClient = true;
  TOnNcBtnClick OnButtonClick;
  TOnDrawBtnEvent OnAfterDrawBtn;

  // What the painter works out; rectangles in window coordinates.
  int CaptionHeight() const;
  Rect FrameWidths() const;  // left, top, right, bottom widths
  win::LRESULT HitTest(win::POINT screen) const;
  const Rect& ButtonRect(TVellNcBtnEnum id) const { return rects_[static_cast<int>(id)]; }
  const Rect& TitleRect() const { return title_rect_; }
  win::LRESULT HotCode() const { return hot_; }
  win::LRESULT PressedCode() const { return pressed_; }
  const TBitmap* FrameBitmap() const { return frame_.get(); }
  const TBitmap* ClientBitmap() const { return client_.get(); }

 protected:
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;
  // Composes the frame bitmap; descendants then put it on the window.
  virtual void PaintFrame(classlib::TMessage& message);
  // Builds the client background; descendants then put it on the erase context.
  virtual void PaintClient(classlib::TMessage& message);
  // Puts the frame bitmap on the window: all of it outside the client area when `whole`,
  // else the four strips.
  void CopyFrame(const classlib::TMessage& message, bool whole);
  // Puts the client bitmap on the erase context when the background was the painter's.
  void CopyClient(classlib::TMessage& message);
  bool pass_on_ = true;
  // The window is being shown: its frame is drawn although it is not visible yet.
  bool showing_ = false;

 private:
  void Restyle(TNcRestyle reason);
  void Unhook();
  void HookedProc(classlib::TMessage& m);
  void Handle(classlib::TMessage& m);
  void AfterSteps(const classlib::TMessage& m);
  void CalcFrame(classlib::TMessage& m);
  void SizeLimits(classlib::TMessage& m) const;
  void Hover(classlib::TMessage& m);
  void Press(classlib::TMessage& m);
  void Release(classlib::TMessage& m);
  void RepaintFrame() const;
  void HideHint() const;
  Rect ClientInWindow() const;
  Rect BorderWidths() const;
  bool Maximized() const;
  void LayoutButtons(const Rect& band);
  void DrawCaption(const Rect& band);
  void DrawButtons();
  void DrawBorder();
  void DrawTitle(const Rect& band);

  classlib::TCustomForm* form_ = nullptr;
  classlib::TWndMethod saved_proc_;
  TVellNcResource* resource_ = nullptr;
  bool resizeable_ = true;
  TVellShowNcBtns show_btns_;
  std::unique_ptr<TVellWndFixSize> fix_size_ = std::make_unique<TVellWndFixSize>();
  win::LRESULT hot_ = 0, pressed_ = 0;
  Rect title_rect_{};
  std::array<Rect, kNcBtnCount> rects_{};
  Rect frame_widths_{};
  std::unique_ptr<TBitmap> frame_, client_;
};

// The painter dropped on a form: it attaches to the form that owns it.
class TVellNcPaintor : public TVellCoustomPaintor {
 public:
  explicit TVellNcPaintor(classlib::TComponent* owner);
  std::string ClassName() const override { return "TVellNcPaintor"; }

 protected:
  void PaintFrame(classlib::TMessage& message) override;
  void PaintClient(classlib::TMessage& message) override;
};

// Draws `png` into `rect` of the bitmap by its margins: corners at their size, edges and
// centre stretched; the whole image stretched when the margins are all 0.
void DrawPngNineStretch(TBitmap* bitmap, TPngImage* png, const TVellPadding& margins,
                        const Rect& rect);

}  // namespace vt::skin
