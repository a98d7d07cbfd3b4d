/*
 * Plays both sides of a windowing system in memory. What the window layer asks for is kept as
 * records in windows_, stack_ and a few single fields, and what a test does becomes reports to the
 * functions of vt::win::input. The two sides meet in pointer_, buttons_, grab_ and drag_: a drag
 * begun by the layer turns the test's next pointer moves into new window bounds. Time is now_,
 * which stands still until AdvanceTime or a waiting Pump moves it, so timers fire in a repeatable
 * order.
 */
#include "platform/win/headless/headless_backend.h"

#include <algorithm>

#include "base/dispatcher.h"
#include "platform/gdi/system.h"
#include "platform/win/core/system.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win {

HeadlessBackend::HeadlessBackend(RECT screen, RECT work_area) : screen_(screen), work_(work_area) {}

HeadlessBackend& HeadlessBackend::Install() {
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before the move below: the pointer changes hands but the object stays where it is, so
  // the reference holds for as long as the installed backend lives.
  HeadlessBackend& ref = *backend;
  gdi::SetDisplayInfo(gdi::DisplayInfo{ref.screen_, ref.work_});
  InstallBackend(std::move(backend));
  return ref;
}

void HeadlessBackend::MoveMouse(int x, int y) {
  pointer_ = POINT{x, y};
  // During a drag the program gets new bounds instead of mouse moves, since the window manager has
  // the pointer.
  if (drag_.hwnd) {
    DragTo(pointer_);
    return;
  }
  input::MouseMove(nullptr, pointer_);
}

void HeadlessBackend::Press(int button) {
  buttons_ |= 1 << button;
  // Outside the program while a menu-style popup holds the grab: another application takes
  // the activation, as the GTK backend reports it.
  if (grab_ && !WindowFromPoint(pointer_)) {
    input::AppActivation(false, nullptr);
    return;
  }
  input::MouseButton(nullptr, pointer_, button, true);
}

// The window manager keeps the release that ends its drag; the program sees only the button
// state change.
void HeadlessBackend::Release(int button) {
  buttons_ &= ~(1 << button);
  // Only the left button ends a drag. Releasing another one meanwhile is reported as an ordinary
  // button event, and the drag goes on.
  if (drag_.hwnd && button == 0) {
    drag_ = Drag{};
    input::SyncButtons(buttons_);
    return;
  }
  input::MouseButton(nullptr, pointer_, button, false);
}

void HeadlessBackend::Click(int x, int y, int button) {
  MoveMouse(x, y);
  Press(button);
  Release(button);
}

void HeadlessBackend::Wheel(int delta) {
  input::MouseWheel(nullptr, pointer_, delta);
}

void HeadlessBackend::KeyDown(UINT vk) {
  input::Key(vk, true);
}
void HeadlessBackend::KeyUp(UINT vk) {
  input::Key(vk, false);
}
void HeadlessBackend::Type(base::StringView text) {
  input::Text(text);
}

void HeadlessBackend::SwitchAway() {
  input::AppActivation(false, nullptr);
}
void HeadlessBackend::SwitchBack(HWND window) {
  input::AppActivation(true, window);
}
void HeadlessBackend::FocusFromWindowManager(HWND window) {
  native_focus_ = window;
  input::AppActivation(true, window);
}
void HeadlessBackend::CloseFromWindowManager(HWND window) {
  input::NativeCloseRequest(window);
}
void HeadlessBackend::StartComposition() {
  input::CompositionStarted();
}
void HeadlessBackend::EndComposition() {
  input::CompositionEnded();
}

void HeadlessBackend::AdvanceTime(uint64_t ms) {
  // Fixed before any message runs, because now_ moves inside the loop. From 1000 with ms = 50 and
  // timers due at 1010 and 1040, the clock reads 1010, then 1040, and ends at 1050.
  uint64_t target = now_ + ms;
  // Messages already waiting run at the old time, so that timers they set count from it and can
  // still fall due within this step.
  ProcessPendingMessages();
  // Timers fire at their own due times, one after another, as on a real clock.
  for (std::optional<uint64_t> next = core::NextTimerDue(); next && *next <= target;
       next = core::NextTimerDue()) {
    // An overdue timer fires at the present time; the clock is not set back to its due time.
    if (*next > now_) now_ = *next;
    ProcessPendingMessages();
  }
  now_ = target;
  ProcessPendingMessages();
}

void HeadlessBackend::SetClipboardFromElsewhere(const std::string& utf8) {
  clipboard_ = {ClipboardItem{"text/plain;charset=utf-8", utf8}};
}

const HeadlessBackend::NativeWindow* HeadlessBackend::Native(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

std::optional<std::string> HeadlessBackend::ClipboardData(const std::string& mime) {
  for (const ClipboardItem& item : clipboard_)
    if (item.mime == mime) return item.bytes;
  return std::nullopt;
}

std::vector<HWND> HeadlessBackend::NativeStack() const {
  std::vector<HWND> shown;
  // A minimized window is still listed, as only the visible flag is looked at.
  for (HWND h : stack_)
    if (const NativeWindow* w = Native(h); w && w->visible) shown.push_back(h);
  return shown;
}

void HeadlessBackend::RaiseNative(HWND hwnd) {
  // An unknown handle must not enter stack_, which holds just the windows that have a record.
  // Erasing before inserting keeps one entry per window.
  if (!windows_.contains(hwnd)) return;
  std::erase(stack_, hwnd);
  stack_.insert(stack_.begin(), hwnd);
}

// Without a window manager, GTK's focus request raises the window too.
void HeadlessBackend::FocusNative(HWND hwnd) {
  // Only the record changes; the input sink is not told. FocusFromWindowManager is the way to have
  // a focus change reported as an activation.
  native_focus_ = hwnd;
  RaiseNative(hwnd);
}

void HeadlessBackend::CreateNative(HWND hwnd, const NativeWindowInfo& info) {
  // A new window starts hidden at the bottom of the stack; ShowNative brings it to the top when it
  // is first mapped.
  stack_.push_back(hwnd);
  NativeWindow& w = windows_[hwnd];
  w.info = info;
  w.bounds = info.bounds;
  w.topmost = info.topmost;
  w.title = info.title;
}

void HeadlessBackend::DestroyNative(HWND hwnd) {
  windows_.erase(hwnd);
  std::erase(stack_, hwnd);
  // Focus, grab and drag must not outlive the window: a grab left behind would make Press outside
  // the windows count as switching away, and a drag would swallow later pointer moves.
  if (native_focus_ == hwnd) native_focus_ = nullptr;
  if (grab_ == hwnd) grab_ = nullptr;
  if (drag_.hwnd == hwnd) drag_ = Drag{};
}

void HeadlessBackend::ShowNative(HWND hwnd, bool visible, bool activate) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Worked out before the flag is overwritten. Showing a window that is already shown leaves the
  // stacking alone unless it is also activated.
  const bool mapped = visible && !it->second.visible;
  it->second.visible = visible;
  if (mapped) RaiseNative(hwnd);
  if (visible && activate) FocusNative(hwnd);
}

void HeadlessBackend::MoveNative(HWND hwnd, const RECT& bounds) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.bounds = bounds;
}

void HeadlessBackend::RestyleNative(HWND hwnd, const NativeWindowInfo& info) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // The new info replaces the old one whole, but of the separate fields just topmost follows it.
  // Bounds and title keep what MoveNative and SetNativeTitle last gave.
  it->second.info = info;
  it->second.topmost = info.topmost;
  ++it->second.restyles;
}

void HeadlessBackend::SetNativeTitle(HWND hwnd, const std::string& title) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.title = title;
}

void HeadlessBackend::SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) {
  icon_.clear();
  for (const gdi::Surface* s : sizes)
    if (s) icon_.push_back(*s);
}

void HeadlessBackend::SetTopmost(HWND hwnd, bool topmost) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.topmost = topmost;
}

void HeadlessBackend::MinimizeNative(HWND hwnd, bool minimized) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.minimized = minimized;
}

void HeadlessBackend::Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.image = image;
  it->second.alpha = alpha;
  it->second.per_pixel = per_pixel;
  // Counts each call, even with an unchanged image, so a test can tell a repaint from none.
  ++it->second.presents;
}

void HeadlessBackend::SetShape(HWND hwnd, const std::vector<RECT>* rects) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Null and an empty list differ: null removes the shape, while an empty list is kept as a shape
  // without rectangles.
  if (rects)
    it->second.shape = *rects;
  else
    it->second.shape.reset();
}

void HeadlessBackend::SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                                    const std::vector<RECT>* solid) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.input_shape = rects ? std::optional(*rects) : std::nullopt;
  it->second.solid_shape = solid ? std::optional(*solid) : std::nullopt;
}

void HeadlessBackend::ShowCursor(HWND under_pointer, UINT cursor_id) {
  cursor_ = cursor_id;
  cursor_window_ = under_pointer;
}

void HeadlessBackend::BeginMoveDrag(HWND hwnd, POINT screen) {
  auto it = windows_.find(hwnd);
  // Without the left button held, no release would come to end the drag, so the request is
  // dropped.
  if (it == windows_.end() || !(buttons_ & 1)) return;
  drag_ = Drag{hwnd, 0, screen, it->second.bounds};
  // The pointer may have moved on since the point the drag counts from; the window catches up at
  // once rather than at the next move.
  if (pointer_ != screen) DragTo(pointer_);
}

void HeadlessBackend::BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                                    SIZE max_track) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || !(buttons_ & 1)) return;
  // The track sizes bound each later step in DragTo, where std::clamp needs the minimum to be no
  // greater than the maximum.
  drag_ = Drag{hwnd, wmsz_edge, screen, it->second.bounds, min_track, max_track};
  if (pointer_ != screen) DragTo(pointer_);
}

void HeadlessBackend::DragTo(POINT p) {
  // Each step is measured from the drag's start and its first bounds, not from the last step, so a
  // size held at its limit does not shift the window once the pointer comes back.
  int dx = p.x - drag_.start.x, dy = p.y - drag_.start.y;
  RECT r = drag_.bounds;
  if (drag_.edge == 0) {
    r = r.Offset(dx, dy);
  } else {
    int e = drag_.edge;  // WMSZ_LEFT 1 ... WMSZ_BOTTOMRIGHT 8
    auto w = [&](LONG v) { return std::clamp<LONG>(v, drag_.min.cx, drag_.max.cx); };
    auto h = [&](LONG v) { return std::clamp<LONG>(v, drag_.min.cy, drag_.max.cy); };
    // The edge opposite the dragged one stays put, and the clamp works on the size. With left 100,
    // right 300, a minimum width of 150 and dx = 80, the width 120 becomes 150 and left becomes
    // 150. Corner codes match one horizontal and one vertical line.
    if (e == 1 || e == 4 || e == 7) r.left = r.right - w(r.Width() - dx);
    if (e == 2 || e == 5 || e == 8) r.right = r.left + w(r.Width() + dx);
    if (e == 3 || e == 4 || e == 5) r.top = r.bottom - h(r.Height() - dy);
    if (e == 6 || e == 7 || e == 8) r.bottom = r.top + h(r.Height() + dy);
  }
  HWND h = drag_.hwnd;
  // Stored before the report, so that a handler asking for Native already finds the new bounds.
  if (auto it = windows_.find(h); it != windows_.end()) it->second.bounds = r;
  input::NativeBounds(h, r);
}

// Nothing happens by itself here: waiting means moving the fake clock to the next timer, or
// waiting for a worker's message. A loop with neither would never end, so it is an error.
void HeadlessBackend::Pump(bool wait, std::optional<uint64_t> next_timer_ms) {
  if (!wait) return;
  if (next_timer_ms) {
    // The clock jumps straight to the timer without sleeping; a timer already due leaves it as it
    // is.
    if (*next_timer_ms > now_) now_ = *next_timer_ms;
    return;
  }
  if (!base::Dispatcher::Main().WaitForWork(idle_wait_ms_))
    throw WinError("headless message loop waits for something that can never happen");
}

std::optional<std::string> HeadlessBackend::ClipboardText() {
  return ClipboardData("text/plain;charset=utf-8");
}

void HeadlessBackend::SetImeArea(HWND hwnd, const RECT& screen_rect) {
  ime_window_ = hwnd;
  ime_area_ = screen_rect;
}

}  // namespace vt::win
