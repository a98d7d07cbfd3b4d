// Carries what other programs ask of the main window (through the window registry) to the
// window itself, on the main thread: an activation becomes show, raise and focus; a keyword
// hand-over becomes WM_COPYDATA sent to the window. Requests that arrive before the window
// exists wait for it.
#pragma once

#include <vector>

#include "base/text.h"
#include "platform/shell/window_request.h"
#include "platform/win/win_types.h"

namespace vt::app {

class WindowDelivery {
 public:
  WindowDelivery() = default;
  ~WindowDelivery();
  WindowDelivery(const WindowDelivery&) = delete;
  WindowDelivery& operator=(const WindowDelivery&) = delete;

  // On the main thread: the request goes to the window through the message loop, or waits
  // until a window is attached.
  void Receive(const shell::WindowRequest& request);
  // On the main thread: the window to deliver to from now on. What was kept is delivered in
  // order by the message loop, once the caller has finished setting the window up.
  void Attach(win::HWND hwnd);
  win::HWND Window() const { return hwnd_; }

 private:
  void PostFlush();
  void Flush();
  void Deliver(const shell::WindowRequest& request);

  win::HWND hwnd_ = nullptr;
  std::vector<shell::WindowRequest> waiting_;
};

// Shows the window normally, brings it above every other window and gives it the focus.
void BringWindowForward(win::HWND hwnd);
// Sends WM_COPYDATA to `hwnd` with the request's dwData and bytes; returns the window's answer.
win::LRESULT SendCopyData(win::HWND hwnd, const shell::WindowRequest& request);

// The text a WM_COPYDATA carries: UTF-16 from lpData up to the first NUL, reading at most
// cbData bytes (an odd last byte is not part of a character). Empty without data.
base::String CopyDataText(const win::COPYDATASTRUCT& data);

}  // namespace vt::app
