// The class library's control (TControl): a component with a place in a tree of controls
// (parent, child order, bounds, alignment), visibility and enablement, caption, font, colour,
// hint, cursor and popup menu, and a window procedure through which every message to it runs.
//
// Windowed controls have a window of the window system (top-level for forms, the hint window
// and drop-downs, a child window for the rest); a windowless control lives inside its nearest
// windowed parent's window and gets its mouse messages from it, already in its own client
// coordinates. Mouse messages keep their Windows numbers and parameters.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "classlib/component.h"
#include "classlib/font.h"
#include "classlib/messages.h"
#include "classlib/types.h"

namespace vt::classlib {

enum class TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground,
};
using TControlStyle = TSet<TControlStyleItem>;

enum class TControlStateItem {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
};
using TControlState = TSet<TControlStateItem>;

class TWinControl;
class TCustomForm;
class TPopupMenu;

using TWndMethod = std::function<void(TMessage&)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  std::string ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  // Moves the control to the end of the new parent's child list (null takes it out).
  virtual void SetParent(TWinControl* parent);
  // Whether `ancestor` is this control's parent, grandparent...
  bool HasAncestor(const TControl* ancestor) const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  virtual TRect ClientRect() const { return {0, 0, width_, height_}; }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int v) { SetWidth(v); }
  virtual void SetClientHeight(int v) { SetHeight(v); }
  // Screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // Stored for controls that size themselves to their content; the control decides what it
  // means.
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value) { auto_size_ = value; }
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    anchor_place_.reset();
  }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  virtual void Show() { SetVisible(true); }
  virtual void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& caption);
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont* font) { font_->Assign(font); }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool value);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const base::String& Hint() const { return hint_; }
  void SetHint(const base::String& hint) { hint_ = hint; }
  // With ParentShowHint (the default) a control shows hints when its parent does; setting
  // ShowHint makes the control's own value count.
  bool ShowHint() const;
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool value) { parent_show_hint_ = value; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* menu);

  TControlStyle ControlStyle() const { return control_style_; }
  void SetControlStyle(TControlStyle style) { control_style_ = style; }
  TControlState ControlState() const { return control_state_; }
  void SetControlState(TControlState state) { control_state_ = state; }
  bool MouseCapture() const;
  void SetMouseCapture(bool value);

  // Runs a message through WindowProc and returns its result.
  win::LRESULT Perform(win::UINT msg, win::WPARAM wparam = 0, win::LPARAM lparam = 0);
  // Marks the control as handling a message for the scope's life: a Free of it (or of what
  // holds it) waits until the last such scope has ended. Every message a control is sent is
  // such a scope; code that fires a control's events from elsewhere takes one too.
  class TDispatchScope {
   public:
    explicit TDispatchScope(TControl* control) : control_(control) { ++control_->dispatch_depth_; }
    ~TDispatchScope() {
      if (--control_->dispatch_depth_ == 0) DispatchEnded();
    }
    TDispatchScope(const TDispatchScope&) = delete;
    TDispatchScope& operator=(const TDispatchScope&) = delete;

   private:
    TControl* control_;
  };
  bool InDispatch() const override;
  // The replaceable window procedure; WndProc unless someone hooked it.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& message);
  // What happens to a message no handler took.
  virtual void DefaultHandler(TMessage& message);

  void Invalidate();
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }

  void Loaded() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TMouseWheelEvent OnMouseWheel;

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void Resize();
  void Notification(TComponent* component, TOperation operation) override;
  // Asks the parent to lay out its aligned children again.
  void RequestAlign();
  // Sets the bounds without asking anyone: what the window system reports for a form.
  void UpdateBoundsFields(int left, int top, int width, int height);
  // The control's rectangle in the client coordinates of the window it is drawn in.
  TRect WindowRect() const;
  // The visibility as created, without telling anyone (forms start hidden).
  void InitVisible(bool visible) { visible_ = visible; }
  // The wheel turned over this control or its focused child; true when it was taken.
  virtual bool DoMouseWheel(TShiftState shift, int delta, TPoint mouse_pos);

 private:
  friend class TWinControl;
  void HandleMouse(TMessage& message);
  void FontChanged();

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
  // Where this control stood and how large its parent's client area was then: anchoring always
  // starts from here, so sizes cut at 0 come back whole.
  struct AnchorPlace {
    TRect rect;
    gdi::Size parent;
  };
  std::optional<AnchorPlace> anchor_place_;
  bool auto_size_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  base::String caption_;
  std::unique_ptr<TFont> font_;
  bool parent_font_ = true;
  bool changing_font_ = false;
  TColor color_ = clWindow;
  base::String hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu* popup_menu_ = nullptr;
  TControlStyle control_style_;
  TControlState control_state_;
  int dispatch_depth_ = 0;
};

// The control that gets every mouse message while a button is held on it, or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The parentless windowed control at the root of `control`'s tree (a form, a drop-down
// window), whose window the control is drawn in; null when the root is windowless.
TWinControl* TopLevelControl(const TControl* control);
// The form that `control` stands on (itself for a form), or null.
TCustomForm* GetParentForm(const TControl* control);
// A mouse move or button message of the client area (not the wheel).
inline bool IsClientMouseMessage(win::UINT m) {
  return m >= win::WM_MOUSEMOVE && m <= win::WM_MBUTTONDBLCLK;
}

// A popup menu as controls see it: something that shows itself at a screen point.
class TPopupMenu : public TComponent {
 public:
  using TComponent::TComponent;
  std::string ClassName() const override { return "TPopupMenu"; }
  virtual void Popup(int x, int y);
  TControl* PopupComponent() const { return popup_component_; }
  void SetPopupComponent(TControl* control) { popup_component_ = control; }

  TNotifyEvent OnPopup;

 private:
  TControl* popup_component_ = nullptr;
};

}  // namespace vt::classlib
