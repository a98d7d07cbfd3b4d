// The GTK backend's class. Its members are defined by concern: the windows
// (gtk_windows.cpp), their pixels, shapes and visuals (gtk_visuals.cpp), the mouse and the
// pointer grab (gtk_mouse.cpp), move and size drags where no window manager runs
// (gtk_drag.cpp), keys, focus and activation (gtk_focus.cpp, which follows the rules of
// activation_rules.h), the input method (gtk_input_method.cpp), and the loop with the
// backend's start and end (gtk_backend.cpp).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "platform/win/backend.h"
#include "platform/win/gtk/activation_rules.h"
#include "platform/win/gtk/gtk_clipboard.h"
#include "platform/win/gtk/gtk_display.h"
#include "platform/win/gtk/gtk_native.h"

namespace vt::win::gtk {

class GtkBackend : public Backend, public base::WakeUp {
 public:
  GtkBackend();
  ~GtkBackend() override;

  // WakeUp: any thread.
  void Wake() override;

  uint64_t NowMs() override;
  RECT ScreenRect() override { return gtk::ScreenRect(); }
  RECT WorkArea() override { return gtk::WorkArea(); }
  SIZE LargestWorkArea() override { return gtk::LargestWorkArea(); }

  void CreateNative(HWND hwnd, const NativeWindowInfo& info) override;
  void DestroyNative(HWND hwnd) override;
  void ShowNative(HWND hwnd, bool visible, bool activate) override;
  void MoveNative(HWND hwnd, const RECT& bounds) override;
  void RestyleNative(HWND hwnd, const NativeWindowInfo& info) override;
  void SetNativeTitle(HWND hwnd, const std::string& title) override;
  void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) override;
  void SetTopmost(HWND hwnd, bool topmost) override;
  void RaiseNative(HWND hwnd) override;
  void MinimizeNative(HWND hwnd, bool minimized) override;
  void FocusNative(HWND hwnd) override;
  void Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) override;
  void SetShape(HWND hwnd, const std::vector<RECT>* rects) override;
  void SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                     const std::vector<RECT>* solid) override;
  void GrabPointer(HWND hwnd) override;
  POINT PointerPosition() override;
  void ShowCursor(HWND under_pointer, UINT cursor_id) override;
  void BeginMoveDrag(HWND hwnd, POINT screen) override;
  void BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                     SIZE max_track) override;
  void Pump(bool wait, std::optional<uint64_t> next_timer_ms) override;

  void SetClipboard(const std::vector<ClipboardItem>& items) override { gtk::SetClipboard(items); }
  std::optional<std::string> ClipboardText() override { return gtk::ClipboardText(); }
  std::optional<std::string> ClipboardData(const std::string& mime) override {
    return gtk::ClipboardData(mime);
  }

  void SetImeArea(HWND hwnd, const RECT& screen_rect) override;
  uintptr_t KeyboardLayout() override;
  uintptr_t NativeWindowId(HWND hwnd) override;

 private:
  // A move or size drag of our own, where no window manager runs.
  struct OwnMove {
    HWND hwnd = nullptr;
    POINT start{};
    RECT bounds{};
    int edge = 0;  // 0 moves, else the WMSZ_ edge being dragged
    SIZE min{1, 1};
    SIZE max{1 << 20, 1 << 20};
  };

  Native* Find(HWND hwnd);

  // gtk_windows.cpp
  void ApplyStyle(Native& n, const NativeWindowInfo& info);
  void DropWidget(Native& n);
  static guint32 EventTime(Native& n);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, Native* n);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, Native* n);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, Native* n);
  static gboolean OnMap(GtkWidget* w, GdkEvent*, Native* n);

  // gtk_visuals.cpp
  void ApplyShape(Native& n);
  GdkVisual* VisualFor(GtkWidget* w, const NativeWindowInfo& info) const;
  void MatchVisual(Native& n);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, Native* n);
  static void OnCompositedChanged(GdkScreen* screen, GtkBackend* self);

  // gtk_mouse.cpp
  void TryGrab(Native& n);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, Native* n);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, Native* n);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, Native* n);
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* e, Native* n);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, Native* n);

  // gtk_drag.cpp
  static bool OwnMoveMotion(Native* n, POINT at);

  // gtk_focus.cpp
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, Native* n);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, Native* n);
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, GtkBackend* self);
  static gboolean CheckActivation(gpointer data);
  // Tells the layer what the activation rules decided about an event in `window`.
  static void Follow(Activation activation, HWND window);

  // gtk_input_method.cpp
  void SetImClient(Native* n);
  static void OnCommit(GtkIMContext*, const gchar* text, GtkBackend*);
  static void OnPreeditStart(GtkIMContext*, GtkBackend*);
  static void OnPreeditEnd(GtkIMContext*, GtkBackend*);

  // gtk_backend.cpp
  static gboolean OnTimerDue(gpointer data);

  std::map<HWND, std::unique_ptr<Native>> windows_;
  bool composited_ = false;  // the screen blends per-pixel alpha
  std::map<UINT, GdkCursor*> cursors_;
  GtkIMContext* im_ = nullptr;
  HWND im_window_ = nullptr;
  HWND grab_window_ = nullptr;
  OwnMove own_move_;
  bool grabbed_ = false;
  ActivationRules activation_;
  guint timer_source_ = 0;
  guint activation_check_ = 0;
};

}  // namespace vt::win::gtk
