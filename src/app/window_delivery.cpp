/*
 * Keeps requests for the main window in a list and delivers them from calls posted to the main
 * dispatcher. Receive adds a request and Attach sets the window; whichever finds both present
 * posts a flush. The list has no lock, so it belongs to the main thread alone.
 */
#include "app/window_delivery.h"

#include "base/dispatcher.h"
#include "platform/win/window.h"

namespace vt::app {

WindowDelivery::~WindowDelivery() {
  // A posted flush holds a bare pointer to this object, so those that have not run must be dropped
  // before it goes.
  base::Dispatcher::Main().ForgetCalls(this);
}

void WindowDelivery::Receive(const shell::WindowRequest& request) {
  waiting_.push_back(request);
  if (hwnd_) PostFlush();
}

void WindowDelivery::Attach(win::HWND hwnd) {
  hwnd_ = hwnd;
  if (!waiting_.empty()) PostFlush();
}

// Through the loop, so that requests keep their order and the window is set up first.
void WindowDelivery::PostFlush() {
  base::Dispatcher::Main().Post([this] { Flush(); }, this);
}

void WindowDelivery::Flush() {
  // Delivery runs window code that may call Receive, so the loop works on a list of its own. When
  // several flushes are queued, the later ones may find nothing left.
  std::vector<shell::WindowRequest> batch = std::move(waiting_);
  waiting_.clear();
  for (const shell::WindowRequest& request : batch) Deliver(request);
}

void WindowDelivery::Deliver(const shell::WindowRequest& request) {
  if (!win::IsWindow(hwnd_)) return;  // the window is gone: nobody to ask
  if (request.kind == shell::RequestKind::Activate)
    BringWindowForward(hwnd_);
  else
    SendCopyData(hwnd_, request);
}

void BringWindowForward(win::HWND hwnd) {
  win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  // Leaving the topmost group again keeps the window raised without pinning it above the others.
  win::SetWindowPos(hwnd, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  win::SetForegroundWindow(hwnd);
}

win::LRESULT SendCopyData(win::HWND hwnd, const shell::WindowRequest& request) {
  win::COPYDATASTRUCT data;
  data.dwData = static_cast<uintptr_t>(request.data);
  data.cbData = static_cast<win::DWORD>(request.bytes.size());
  data.lpData = request.bytes.data();
  return win::SendMessage(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
}

base::String CopyDataText(const win::COPYDATASTRUCT& data) {
  base::String text;
  if (!data.lpData) return text;
  const auto* bytes = static_cast<const unsigned char*>(data.lpData);
  for (size_t at = 0; at + 2 <= data.cbData; at += 2) {
    // Low byte first: the bytes 0x41 0x00 give 'A'.
    char16_t c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

}  // namespace vt::app
