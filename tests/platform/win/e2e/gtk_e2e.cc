// End to end on the GTK backend: a private Xvfb, a borderless layered window with per-pixel
// alpha, input through XTest, a timer, the clipboard both ways with a separate X client, a
// look at the screen's pixels, and a soft shadow with and without a compositor (xcompmgr). Exits
// non-zero on the first failed check.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/sys/system_facts.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/window.h"
#include "x_session.h"

using namespace vt::win;
using namespace vt::win::e2e;

namespace {

// Another program on the same display reading and offering the clipboard.
class ClipboardPeer {
 public:
  explicit ClipboardPeer(const std::string& display) {
    d_ = XOpenDisplay(display.c_str());
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    targets_ = XInternAtom(d_, "TARGETS", False);
    prop_ = XInternAtom(d_, "VT_PEER", False);
  }
  ~ClipboardPeer() {
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }

  // Asks the owner for `target`; empty on failure.
  std::string Read(const char* target) {
    Atom t = XInternAtom(d_, target, False);
    XConvertSelection(d_, clipboard_, t, prop_, w_, CurrentTime);
    XFlush(d_);
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type != SelectionNotify) continue;
        if (e.xselection.property == None) return {};
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, w_, prop_, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n,
                           &after, &data);
        std::string out(reinterpret_cast<char*>(data), n);
        XFree(data);
        return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
  }

  // Owns the clipboard with `text` and answers requests until `stop`.
  void Serve(const std::string& text, std::atomic<bool>& owned, std::atomic<bool>& stop) {
    XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
    XSync(d_, False);
    owned = XGetSelectionOwner(d_, clipboard_) == w_;
    while (!stop) {
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == SelectionRequest) Answer(e.xselectionrequest, text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  void Answer(const XSelectionRequestEvent& r, const std::string& text) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = r.property ? r.property : r.target;
    if (r.target == targets_) {
      Atom list[] = {targets_, utf8_};
      XChangeProperty(d_, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), 2);
    } else if (r.target == utf8_) {
      XChangeProperty(d_, r.requestor, reply.property, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    } else {
      reply.property = None;
    }
    XSendEvent(d_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(d_);
  }

  Display* d_;
  Window w_;
  Atom clipboard_, utf8_, targets_, prop_;
};

struct Seen {
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

constexpr uint32_t kRed = 0xFFFF0000;        // opaque
constexpr uint32_t kHalfGreen = 0x80008000;  // 50% green, premultiplied

vt::gdi::Surface TestImage() {
  vt::gdi::Surface s(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) s.SetPixel(x, y, x < 32 ? kRed : kHalfGreen);
  return s;
}

void Run(const std::string& display) {
  std::vector<Seen> seen;
  POINT drag_start{};
  HWND h = CreateWindowEx(WS_EX_LAYERED, u"e2e", WS_POPUP, 0, 0, 10, 10, nullptr,
                          [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                            seen.push_back(Seen{m, wp, lp});
                            // Dragging with the left button moves the window, as a
                            // self-drawn caption does.
                            if (m == WM_MOUSEMOVE && (wp & MK_LBUTTON)) {
                              GetCursorPos(&drag_start);
                              ReleaseCapture();
                              SendMessage(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
                              return 0;
                            }
                            return DefWindowProc(w, m, wp, lp);
                          });
  CHECK(h != nullptr);
  auto count = [&](UINT m) {
    int n = 0;
    for (const Seen& s : seen) n += s.msg == m;
    return n;
  };
  auto last = [&](UINT m) {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->msg == m) return *it;
    return Seen{0, 0, 0};
  };

  vt::gdi::Surface image = TestImage();
  POINT dst{100, 80}, src{0, 0};
  SIZE size{64, 48};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  CHECK(UpdateLayeredWindow(h, &dst, &size, &image, &src, 0, &blend, ULW_ALPHA));
  ShowWindow(h, SW_SHOW);

  Display* probe = XOpenDisplay(display.c_str());
  CHECK(probe != nullptr);
  if (!probe) return;
  // Without a compositor the screen cannot blend: half green shows opaque, in its own colour.
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 110, 90) == 0xFF0000; }));
  CHECK(ScreenPixel(probe, 150, 100) == 0x00FF00);
  CHECK(ScreenPixel(probe, 99, 90) == 0x000000);    // left of the window
  CHECK(ScreenPixel(probe, 164, 128) == 0x000000);  // past the bottom-right corner

  // A click and a key through XTest.
  XTestFakeMotionEvent(probe, -1, 110, 90, CurrentTime);
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XFlush(probe);
  CHECK(PumpUntil([&] { return count(WM_LBUTTONUP) == 1; }));
  CHECK(last(WM_LBUTTONDOWN).lparam == MAKELPARAM(10, 10));
  CHECK(last(WM_LBUTTONDOWN).wparam == MK_LBUTTON);
  CHECK(GetActiveWindow() == h);
  CHECK(PumpUntil([&] {
    XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, XK_a), True, CurrentTime);
    XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, XK_a), False, CurrentTime);
    XFlush(probe);
    return PumpUntil([&] { return count(WM_KEYUP) > 0; }, 300);
  }));
  CHECK(last(WM_KEYDOWN).wparam == 'A');
  CHECK(count(WM_CHAR) >= 1 && last(WM_CHAR).wparam == u'a');

  // A timer.
  SetTimer(h, 5, 20);
  CHECK(PumpUntil([&] { return count(WM_TIMER) > 0; }));
  CHECK(last(WM_TIMER).wparam == 5);
  KillTimer(h, 5);

  // A push to another place moves the pixels with it.
  POINT moved{300, 200};
  CHECK(UpdateLayeredWindow(h, &moved, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 310, 210) == 0xFF0000; }));
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 110, 90) == 0x000000; }));
  CHECK(ScreenPixel(probe, 350, 220) == 0x00FF00);

  // The wheel goes to the focus window, with the screen point.
  XTestFakeMotionEvent(probe, -1, 320, 210, CurrentTime);
  XTestFakeButtonEvent(probe, 4, True, CurrentTime);
  XTestFakeButtonEvent(probe, 4, False, CurrentTime);
  XFlush(probe);
  CHECK(PumpUntil([&] { return count(WM_MOUSEWHEEL) > 0; }));
  CHECK(GET_WHEEL_DELTA_WPARAM(last(WM_MOUSEWHEEL).wparam) == WHEEL_DELTA);
  CHECK(last(WM_MOUSEWHEEL).lparam == MAKELPARAM(320, 210));

  // A drag on the window moves it through the system's move, from where the window stands.
  CHECK(PumpUntil([&] {
    RECT at{};
    GetWindowRect(h, &at);
    return at.left == 300 && at.top == 200;
  }));
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XFlush(probe);
  CHECK(PumpUntil([&] { return count(WM_LBUTTONDOWN) == 2; }));
  const int syscommands = count(WM_SYSCOMMAND);
  for (int step = 1; step <= 4; ++step) {
    XTestFakeMotionEvent(probe, -1, 320 + 10 * step, 210 + 5 * step, CurrentTime);
    XFlush(probe);
    // The move must begin at the first step: on a loaded machine the toolkit would otherwise
    // fold the first motions into one and start the move further on.
    if (step == 1)
      CHECK(PumpUntil([&] { return count(WM_SYSCOMMAND) > syscommands; }));
    else
      PumpUntil([&] { return false; }, 30);
  }
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XFlush(probe);
  // The move starts at the first step and follows the pointer from the press, that first
  // step included.
  RECT r{};
  bool followed = PumpUntil([&] {
    GetWindowRect(h, &r);
    return r.left == 340 && r.top == 220;
  });
  if (!followed)
    std::fprintf(stderr, "window at %d,%d after the drag; the move began at %d,%d\n",
                 static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(drag_start.x),
                 static_cast<int>(drag_start.y));
  CHECK(followed);
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 400, 265) == 0x00FF00; }));
  CHECK(count(WM_MOVE) > 0);

  // A worker's send wakes the GTK loop at once (the timer only bounds a lost wake-up).
  SetTimer(h, 9, 3000);
  auto t0 = Clock::now();
  std::thread worker([&] {
    // Sent a moment later, so that the loop is asleep in its wait: the wake-up under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CHECK(SendMessage(h, WM_APP, 7, 0) == 0);
  });
  while (count(WM_APP) == 0) PumpMessages(true);
  auto waited = Clock::now() - t0;
  worker.join();
  CHECK(waited <
        std::chrono::seconds(2));  // well short of the 3 s timer, with room for a loaded machine
  CHECK(last(WM_APP).wparam == 7);
  KillTimer(h, 9);

  // The clipboard, out and in.
  ClipboardPeer peer(display);
  const vt::base::String out_text = u"Vell Tarvik \u00e4\u20ac";
  CHECK(SetClipboardText(out_text));
  std::string read;
  std::thread reader([&] { read = peer.Read("UTF8_STRING"); });
  PumpUntil([&] { return !read.empty(); });
  reader.join();
  CHECK(read == vt::base::ToUtf8(out_text));
  CHECK(SetClipboardFiles({"/tmp/a b.txt"}));
  std::thread uri_reader([&] { read = peer.Read("text/uri-list"); });
  PumpUntil([&] { return read == "file:///tmp/a%20b.txt\r\n"; });
  uri_reader.join();
  CHECK(read == "file:///tmp/a%20b.txt\r\n");

  std::atomic<bool> owned{false}, stop{false};
  std::thread server([&] { peer.Serve("from the peer \xc3\xb6", owned, stop); });
  while (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CHECK(GetClipboardText() == u"from the peer \u00f6");
  stop = true;
  server.join();

  DestroyWindow(h);
  XCloseDisplay(probe);
}

// xcompmgr on the display, for as long as the object lives.
class Compositor {
 public:
  Compositor() {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

bool Near(uint32_t px, uint32_t want) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

// A menu-like window: an opaque red body inside a soft black shadow, over a white window of
// another program. Without a compositor the shadow is cut away and shows what lies beneath
// (not a dark band), and clicks there reach it; with one the shadow darkens it, and when the
// compositor goes the window follows.
void Shadows(const std::string& display) {
  Display* probe = XOpenDisplay(display.c_str());
  CHECK(probe != nullptr);
  if (!probe) return;
  XSetWindowAttributes attrs{};
  attrs.background_pixel = 0xFFFFFF;
  attrs.override_redirect = True;
  ::Window beneath =
      XCreateWindow(probe, DefaultRootWindow(probe), 400, 0, 200, 200, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attrs);
  XSelectInput(probe, beneath, ButtonPressMask);
  XMapWindow(probe, beneath);
  XSync(probe, False);

  int presses = 0;
  HWND h = CreateWindowEx(WS_EX_LAYERED, u"e2e", WS_POPUP, 0, 0, 10, 10, nullptr,
                          [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                            presses += m == WM_LBUTTONDOWN;
                            return DefWindowProc(w, m, wp, lp);
                          });
  vt::gdi::Surface image(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      image.SetPixel(x, y, x >= 8 && x < 32 && y >= 8 && y < 32 ? kRed : 0x40000000);
  POINT dst{420, 20}, src{0, 0};
  SIZE size{40, 40};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  CHECK(UpdateLayeredWindow(h, &dst, &size, &image, &src, 0, &blend, ULW_ALPHA));
  ShowWindow(h, SW_SHOW);
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 440, 40) == 0xFF0000; }));
  CHECK(ScreenPixel(probe, 423, 23) == 0xFFFFFF);  // the shadow
  CHECK(ScreenPixel(probe, 455, 45) == 0xFFFFFF);

  // A click on the shadow reaches the window beneath, as it looks.
  XTestFakeMotionEvent(probe, -1, 423, 23, CurrentTime);
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XFlush(probe);
  XEvent e;
  bool reached = PumpUntil([&] { return XCheckTypedWindowEvent(probe, beneath, ButtonPress, &e); });
  CHECK(reached);
  CHECK(presses == 0);

  {
    Compositor compositor;
    // White under a quarter black.
    CHECK(PumpUntil([&] { return Near(ScreenPixel(probe, 423, 23), 0xBFBFBF); }, 10000));
    CHECK(ScreenPixel(probe, 440, 40) == 0xFF0000);
  }
  CHECK(PumpUntil([&] { return ScreenPixel(probe, 423, 23) == 0xFFFFFF; }, 10000));
  CHECK(ScreenPixel(probe, 440, 40) == 0xFF0000);

  DestroyWindow(h);
  XDestroyWindow(probe, beneath);
  XCloseDisplay(probe);
}

}  // namespace

int main() {
  XInitThreads();
  Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  // What a crash report names as the display mode: the screen, and its pixels' size in memory.
  const std::string mode = vt::sys::MakeLinuxSystemFacts()->DisplayMode();
  CHECK(mode == "640x480, 32 bit");
  if (mode != "640x480, 32 bit") std::fprintf(stderr, "display mode \"%s\"\n", mode.c_str());
  Run(xvfb.display());
  Shadows(xvfb.display());
  ShutdownWindowSystem();
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures.load());
  return failures ? 1 : 0;
}
