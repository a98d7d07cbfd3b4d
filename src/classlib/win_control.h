// The class library's windowed control (TWinControl): a control that holds child controls,
// lays out the aligned ones, takes the keyboard focus and receives keys. A parentless windowed
// control (a form, the hint window) owns a top-level window of the window system; a windowed
// control inside another owns a child window there (WS_CHILD, no native window), made when its
// parent's window is, so the window system itself gives it its focus, keys, wheel, timers and
// input-method place. Child windows have no painting of their own: the top-level window's
// painting draws the whole tree of controls.
#pragma once

#include <optional>
#include <vector>

#include "classlib/control.h"
#include "platform/win/win_types.h"

namespace vt::classlib {

class TCanvas;

// What a top-level window is made with.
struct TCreateParams {
  base::String caption;
  win::DWORD style = 0;
  win::DWORD ex_style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  win::HWND owner = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  std::string ClassName() const override { return "TWinControl"; }
  bool InDispatch() const override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // Children in z order, bottom first.
  TControl* Controls(int index) const { return controls_.at(index); }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // The topmost visible direct child at a point of this control's client area; disabled ones
  // only with `allow_disabled`.
  TControl* ControlAtPos(TPoint p, bool allow_disabled) const;
  // Whether the window answers the hit test at the screen point by letting the pointer through
  // to its parent.
  bool PassesPointer(TPoint screen);
  // The deepest visible control at the point, this control when no child is there, null when
  // the point is outside.
  TControl* FindControlAt(TPoint p, bool allow_disabled);

  void DisableAlign() { ++align_disabled_; }
  void EnableAlign();
  void Realign();

  // The control's own window (made on first use, with its parents' windows); a child window
  // for a control inside another.
  win::HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  // Whether this control's window exists now.
  bool HasOwnWindow() const { return handle_ != nullptr; }

  bool Showing() const;
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool value);
  int TabOrder() const;
  void SetTabOrder(int order);
  // The next windowed control after `current` in tab order within this control.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool check_tab_stop) const;
  // Tab, an arrow, Enter or Escape pressed in this focused control: unless WM_GETDLGCODE says
  // the control wants the key, its form has it as CM_DIALOGKEY. True when the form took it.
  bool DialogKey(uint16_t key, win::LPARAM key_data);

  TRect ClientRect() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  TPoint ClientOrigin() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void WndProc(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Update() override;
  void Loaded() override;

  // Paints background, own content and children into `dc`, whose origin is this control's
  // client origin.
  void PaintHandler(win::HDC dc);
  virtual void PaintWindow(win::HDC dc);
  void PaintControls(win::HDC dc, TControl* first);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateHandle();
  void DestroyHandle();
  // Shows or hides a child control's window as Visible says.
  void UpdateChildWindowVisible();
  virtual void AlignControls(TControl* control, TRect& rect);
  // Children that are not aligned keep their distances to the edges their anchors name when
  // this control's client area changes size; while suspended only the size is noted.
  void AnchorChildren();
  void AnchorChild(TControl& child, gdi::Size now);
  int anchors_suspended_ = 0;
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  // The raw procedure of an owned window: everything the window system sends comes here.
  win::LRESULT MainWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wparam, win::LPARAM lparam);

 private:
  friend class TControl;
  // Routes a mouse message to the child it belongs to; false when it is this control's own.
  bool RouteMouse(TMessage& message);
  void CreateChildHandle();
  void CreateChildHandles();
  void BroadcastDialogKey(TMessage& message);
  bool DoKeyDown(TMessage& message);
  void PaintMessage(TMessage& message);
  void WindowMoved(const TMessage& message);
  bool SetControlCursor(TMessage& message);
  void AlignChildren();
  void NotifyControls(win::UINT msg);

  std::vector<TControl*> controls_;
  win::HWND handle_ = nullptr;
  bool destroying_ = false;  // the destructor runs: no new window, no more dispatch
  int align_disabled_ = 0;
  bool aligning_ = false;
  bool anchoring_ = false;
  // The client size the children were last placed for.
  std::optional<gdi::Size> anchor_base_;
  bool tab_stop_ = false;
  std::vector<TWinControl*> tab_list_;
};

// The control whose window `hwnd` is, or null.
TWinControl* FindControl(win::HWND hwnd);

// A canvas drawing through a device context of a window (origin and clip as the context has
// them).
std::unique_ptr<TCanvas> CanvasOnDC(win::HDC dc);
// A device context that draws where `canvas` draws: its surface, viewport origin and clip box,
// so that a control can have its parent paint into a bitmap (WM_ERASEBKGND, PaintWindow).
win::WindowDC DCOfCanvas(TCanvas& canvas);
// A context for the child at (dx, dy) of the context's origin, clipped to the child.
win::WindowDC ChildDC(win::HDC dc, const TRect& child_bounds);

}  // namespace vt::classlib
