// The in-memory backend for unit tests: a test drives the pointer, the keyboard and a fake
// clock, and reads back what each window last showed, where it is and what the clipboard holds.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/gdi/surface.h"
#include "platform/win/backend.h"

namespace vt::win {

class HeadlessBackend : public Backend {
 public:
  struct NativeWindow {
    NativeWindowInfo info;
    RECT bounds;
    bool visible = false;
    bool minimized = false;
    bool topmost = false;
    gdi::Surface image;  // what the window last showed
    BYTE alpha = 255;
    bool per_pixel = false;
    int presents = 0;
    std::optional<std::vector<RECT>> shape;
    std::optional<std::vector<RECT>> input_shape;  // null: wherever the window shows
    std::optional<std::vector<RECT>> solid_shape;  // where the pushed alpha is at least half
    int restyles = 0;
    std::string title;  // the native title, UTF-8
  };

  explicit HeadlessBackend(RECT screen = RECT{0, 0, 1920, 1080},
                           RECT work_area = RECT{0, 0, 1920, 1040});

  // Creates the backend, installs it and returns it for the test to drive.
  static HeadlessBackend& Install();

  // Pointer at screen points. Buttons: 0 left, 1 right, 2 middle.
  void MoveMouse(int x, int y);
  // The pointer moves over another program: no window of ours hears of it.
  void WarpPointer(int x, int y) { pointer_ = POINT{x, y}; }
  void Press(int button = 0);
  void Release(int button = 0);
  void Click(int x, int y, int button = 0);
  void Wheel(int delta);
  // Keys by virtual-key code; Type gives the text that a keyboard layout would produce.
  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  void Type(base::StringView text);
  // Another application takes the activation, or gives it back to `window`.
  void SwitchAway();
  void SwitchBack(HWND window);
  // The window manager's close button.
  void CloseFromWindowManager(HWND window);
  void StartComposition();
  void EndComposition();
  // Moves the fake clock on, firing due timers in order and handling what they post.
  void AdvanceTime(uint64_t ms);
  // Another application puts text on the clipboard.
  void SetClipboardFromElsewhere(const std::string& utf8);

  const NativeWindow* Native(HWND hwnd) const;
  UINT CursorShown() const { return cursor_; }
  HWND CursorWindow() const { return cursor_window_; }
  const std::vector<ClipboardItem>& ClipboardItems() const { return clipboard_; }
  std::optional<std::string> ClipboardData(const std::string& mime) override;
  RECT ImeArea() const { return ime_area_; }
  HWND ImeWindow() const { return ime_window_; }
  HWND NativeFocus() const { return native_focus_; }
  // The shown windows as the screen stacks them, the top first. It behaves as X does without a
  // window manager: a window is mapped on top, and raising or focusing it puts it on top.
  std::vector<HWND> NativeStack() const;
  HWND PointerGrab() const { return grab_; }
  // The window manager gives a window the native focus (a click on it, say).
  void FocusFromWindowManager(HWND window);
  bool Dragging() const { return drag_.hwnd != nullptr; }
  // How long a waiting loop with no timer gives workers to send something before it fails.
  void SetIdleWait(uint32_t ms) { idle_wait_ms_ = ms; }

  // Backend.
  uint64_t NowMs() override { return now_; }
  RECT ScreenRect() override { return screen_; }
  RECT WorkArea() override { return work_; }
  void CreateNative(HWND hwnd, const NativeWindowInfo& info) override;
  void DestroyNative(HWND hwnd) override;
  void ShowNative(HWND hwnd, bool visible, bool activate) override;
  void MoveNative(HWND hwnd, const RECT& bounds) override;
  void RestyleNative(HWND hwnd, const NativeWindowInfo& info) override;
  void SetNativeTitle(HWND hwnd, const std::string& title) override;
  void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) override;
  // The sizes of the program's icon, as last given.
  const std::vector<gdi::Surface>& ProgramIcon() const { return icon_; }
  void SetTopmost(HWND hwnd, bool topmost) override;
  void RaiseNative(HWND hwnd) override;
  void MinimizeNative(HWND hwnd, bool minimized) override;
  void FocusNative(HWND hwnd) override;
  void Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) override;
  void SetShape(HWND hwnd, const std::vector<RECT>* rects) override;
  void SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                     const std::vector<RECT>* solid) override;
  void GrabPointer(HWND hwnd) override { grab_ = hwnd; }
  POINT PointerPosition() override { return pointer_; }
  void ShowCursor(HWND under_pointer, UINT cursor_id) override;
  void BeginMoveDrag(HWND hwnd, POINT screen) override;
  void BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                     SIZE max_track) override;
  void Pump(bool wait, std::optional<uint64_t> next_timer_ms) override;
  void SetClipboard(const std::vector<ClipboardItem>& items) override { clipboard_ = items; }
  std::optional<std::string> ClipboardText() override;
  void SetImeArea(HWND hwnd, const RECT& screen_rect) override;
  uintptr_t KeyboardLayout() override { return 0x04090409; }

 private:
  struct Drag {
    HWND hwnd = nullptr;
    int edge = 0;  // 0 moves, else WMSZ_*
    POINT start;
    RECT bounds;
    SIZE min{1, 1};
    SIZE max{1 << 20, 1 << 20};
  };
  void DragTo(POINT p);

  RECT screen_;
  RECT work_;
  uint64_t now_ = 1000;
  POINT pointer_;
  int buttons_ = 0;
  std::map<HWND, NativeWindow> windows_;
  UINT cursor_ = 0;
  HWND cursor_window_ = nullptr;
  std::vector<ClipboardItem> clipboard_;
  RECT ime_area_;
  HWND ime_window_ = nullptr;
  HWND native_focus_ = nullptr;
  std::vector<HWND> stack_;  // every native window, the top first
  HWND grab_ = nullptr;
  Drag drag_;
  uint32_t idle_wait_ms_ = 5000;
  std::vector<gdi::Surface> icon_;
};

}  // namespace vt::win
