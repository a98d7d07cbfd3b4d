#include "ui/direct/combo_watch.h"

#include <algorithm>
#include <vector>

#include "base/dispatcher.h"
#include "classlib/application.h"
#include "platform/win/window.h"
#include "ui/direct/combo_box.h"

namespace vt::direct {

namespace {

struct Watch {
  std::vector<TVellDirectCombobox*> open;
  bool installed = false;
  int running = 0;  // hooks being run
  classlib::TApplication* app = nullptr;
  classlib::TNotifyEvent deactivate_before;
  classlib::TMessageEvent message_before;
};

Watch& State() {
  static Watch watch;
  return watch;
}

bool IsPress(win::UINT m) {
  switch (m) {
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDBLCLK:
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// Whether the window is the box's drop-down or lies inside it (its scroll bar).
bool InDropDown(const TVellDirectCombobox* box, win::HWND hwnd) {
  TVellListForm* form = box->DropDownWindow();
  if (!form || !form->HasOwnWindow() || !hwnd) return false;
  return hwnd == form->Handle() || win::IsChild(form->Handle(), hwnd);
}

// Counts a hook as running while it acts, so that it is not replaced under itself.
struct Running {
  Running() { ++State().running; }
  ~Running() { --State().running; }
};

// Every drop-down that a press outside it or the deactivation closes, then what was set before.
struct DeactivateHook {
  void operator()(classlib::TObject* sender) const {
    const Running running;
    const classlib::TNotifyEvent before = State().deactivate_before;
    const std::vector<TVellDirectCombobox*> boxes = State().open;
    for (TVellDirectCombobox* box : boxes)
      if (DropDownWatched(box)) box->ApplicationDeactivated();
    if (before) before(sender);
  }
};

struct MessageHook {
  void operator()(win::MSG& msg, bool& handled) const {
    const Running running;
    const classlib::TMessageEvent before = State().message_before;
    if (IsPress(msg.message)) {
      const std::vector<TVellDirectCombobox*> boxes = State().open;
      for (TVellDirectCombobox* box : boxes)
        if (DropDownWatched(box) && !InDropDown(box, msg.hwnd)) box->DropDownDeactivated();
    }
    if (before) before(msg, handled);
  }
};

// Gives back what the hooks replaced once no drop-down is open. Handlers that someone set
// over the hooks stay.
void Restore() {
  Watch& w = State();
  if (!w.installed || !w.open.empty()) return;
  if (w.app && w.app == classlib::Application) {
    if (w.app->OnDeactivate.target<DeactivateHook>())
      w.app->OnDeactivate = std::move(w.deactivate_before);
    if (w.app->OnMessage.target<MessageHook>()) w.app->OnMessage = std::move(w.message_before);
  }
  w.deactivate_before = nullptr;
  w.message_before = nullptr;
  w.app = nullptr;
  w.installed = false;
}

}  // namespace

void WatchDropDown(TVellDirectCombobox* box) {
  Watch& w = State();
  if (!classlib::Application || DropDownWatched(box)) return;
  if (!w.installed) {
    w.installed = true;
    w.app = classlib::Application;
    w.deactivate_before = std::move(w.app->OnDeactivate);
    w.message_before = std::move(w.app->OnMessage);
    w.app->OnDeactivate = DeactivateHook{};
    w.app->OnMessage = MessageHook{};
  }
  w.open.push_back(box);
}

void UnwatchDropDown(TVellDirectCombobox* box) {
  Watch& w = State();
  if (!DropDownWatched(box)) return;
  std::erase(w.open, box);
  if (!w.open.empty()) return;
  // A hook that closed the last drop-down is still running: it is given back afterwards.
  if (w.running > 0)
    base::Dispatcher::Main().Post([] { Restore(); });
  else
    Restore();
}

bool DropDownWatched(const TVellDirectCombobox* box) {
  const auto& open = State().open;
  return std::find(open.begin(), open.end(), box) != open.end();
}

}  // namespace vt::direct
