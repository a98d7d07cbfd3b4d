// The window system as the program's windows use it: Windows' calls on our own windows.
// Everything here runs on the main thread, except SendMessage, PostMessage and
// PostThreadMessage, which workers may call too (they go through the main-thread dispatcher).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/win/win_constants.h"
#include "platform/win/win_types.h"

namespace vt::gdi {
class Canvas;
class Region;
class Surface;
}  // namespace vt::gdi

namespace vt::win {

class Backend;

// Raised for misuse that Windows would not survive either (no backend installed).
class WinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Installs the backend that windows live on (headless or gtk). Any windows left from a
// previous backend are destroyed first.
void InstallBackend(std::unique_ptr<Backend> backend);
// Destroys every window and drops the backend.
void ShutdownWindowSystem();
Backend& CurrentBackend();
// The program's icon in one or more sizes (premultiplied): every top-level window shows it
// where the desktop shows windows (a taskbar, the window manager's switcher).
void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes);

// Windows. The window procedure stands in for the window class; class_style takes CS_DBLCLKS.
// With WS_CHILD, `owner` is the parent and x, y are in its client coordinates: a child window
// lives inside its top-level window, which the backend shows as the only native window; it
// has its own messages, focus, timers, mouse and input-method position, and is drawn by its
// top-level window's painting (invalidating it invalidates its place there).
HWND CreateWindowEx(DWORD ex_style, base::StringView title, DWORD style, int x, int y, int width,
                    int height, HWND owner, WNDPROC proc, void* create_param = nullptr,
                    UINT class_style = CS_DBLCLKS);
// Destroys a window and the windows it owns. Safe inside the window's own procedure: the
// handle is invalid at once, the memory goes when the last call into the window returns.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Subclassing: installs a new procedure and returns the one it replaces.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<DWORD>(value)));
}
HWND GetWindowOwner(HWND hwnd);
// A child's parent, or a top-level window's owner, as on Windows.
HWND GetParent(HWND hwnd);
// GA_PARENT: the parent of a child (null for a top-level window); GA_ROOT: the top-level
// window it lives in.
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsChild(HWND parent, HWND hwnd);
// The direct children, topmost first.
std::vector<HWND> GetChildWindows(HWND parent);
base::String GetWindowText(HWND hwnd);
BOOL SetWindowText(HWND hwnd, base::StringView text);

BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND WindowFromPoint(POINT screen);
// Top-level windows in z-order, topmost first.
std::vector<HWND> EnumWindows();

// Messages.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// A message to no window: only the pre-dispatch hook sees it.
BOOL PostThreadMessage(UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Runs the loop until WM_QUIT; returns its exit code.
int RunMessageLoop();
// Handles what is waiting (Application.ProcessMessages); returns without waiting.
void ProcessPendingMessages();
// Handles one batch of work, waiting for some when `wait` is set. False after WM_QUIT.
bool PumpMessages(bool wait);
// The application's look at every queued message (input, posted, timer) before its window
// does. Returning true marks it handled: it is not translated and not dispatched.
using PreDispatchHook = std::function<bool(MSG&)>;
void SetPreDispatchHook(PreDispatchHook hook);

// Modal loops: every other enabled top-level window is disabled while `hwnd` runs; ends with
// EndModalLoop, or IDCANCEL when the window is hidden or destroyed first.
LRESULT RunModalLoop(HWND hwnd);
void EndModalLoop(HWND hwnd, LRESULT result);
bool InModalLoop(HWND hwnd);

// Timers. The interval is at least 10 ms, as on Windows. With a null window and a proc, the
// returned identifier names the timer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc = nullptr);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds from the backend's clock (a fake one on the headless backend).
DWORD GetTickCount();
UINT GetDoubleClickTime();

// Painting of windows that are not pushed with UpdateLayeredWindow.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// Puts what was drawn through the context on the screen.
int ReleaseDC(HWND hwnd, HDC dc);
// A canvas that draws through a window's context: its origin and clip.
std::unique_ptr<gdi::Canvas> CanvasFor(HDC dc);
// Gives a canvas on the context's surface the context's origin and cuts its clip to the
// context's clip.
void ApplyDC(gdi::Canvas& canvas, const WindowDC& dc);
// Makes a child paint itself as children do on Windows: after its top-level window has painted
// a part of itself, every such child there gets WM_PAINT (parents before their children).
// Other children are drawn by their top-level window's own painting.
void SetChildPaintsItself(HWND hwnd, bool value);

// Layered windows.
BOOL UpdateLayeredWindow(HWND hwnd, const POINT* dst, const SIZE* size, const gdi::Surface* src,
                         const POINT* src_point, COLORREF key, const BLENDFUNCTION* blend,
                         DWORD flags);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// The region in window coordinates; null removes it. The window shows and takes input only
// inside it.
BOOL SetWindowRgn(HWND hwnd, const gdi::Region* region, BOOL redraw);

// Mouse and keyboard.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
BOOL GetCursorPos(POINT* point);
short GetKeyState(int vk);

// Focus (any window) and activation (top-level windows). Activating a window gives it the
// focus, which its procedure may hand to a child.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// Cursors.
HCURSOR LoadCursor(void* instance, UINT id);
HCURSOR SetCursor(HCURSOR cursor);

// Clipboard.
BOOL SetClipboardText(base::StringView text);
// Empty when the clipboard holds no text.
base::String GetClipboardText();
// Offers the paths as text/uri-list, x-special/gnome-copied-files and UTF-8 text.
BOOL SetClipboardFiles(const std::vector<std::string>& paths);
// Replaces the clipboard's contents with `bytes` in the one format `mime`.
BOOL SetClipboardData(const std::string& mime, const std::string& bytes);
// The clipboard's data in the format `mime`; nothing when it offers none.
std::optional<std::string> GetClipboardData(const std::string& mime);

// Input method.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font);
BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);
BOOL ImmGetCompositionFontW(HIMC himc, LOGFONTW* font);
// The keyboard layout; the low word is the language identifier.
uintptr_t GetKeyboardLayout(DWORD thread_id);

// Desktop composition: there is no system-drawn frame to compose here, so programs that ask
// draw their frames themselves, as they do on Windows without composition.
BOOL DwmIsCompositionEnabled();

// Screen and work area as the backend sees them.
RECT GetScreenRect();
RECT GetWorkArea();
// The largest monitor's work area; 0 by 0 while no backend is installed.
SIZE GetLargestWorkArea();

}  // namespace vt::win
