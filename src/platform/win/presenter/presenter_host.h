// The presenter's end: the program started with the private argument runs the window layer
// on its own main thread and shows the dialogs its caller asks for, by name, telling the
// caller every choice the moment the user makes it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/win/presenter/presenter_protocol.h"
#include "platform/win/window.h"

namespace vt::win {

class PresenterHost;

// One dialog on screen. The dialog's code builds its windows from the request, names its
// top-level window (whose controls then get the dialog keys), and reports through Choose and
// Close.
class DialogSession {
 public:
  DialogSession(PresenterHost& host, int id, Fields request)
      : host_(host), id_(id), request_(std::move(request)) {}
  int id() const { return id_; }
  const Fields& request() const { return request_; }
  HWND window = nullptr;
  // New values from the caller, and the caller's request to close (by default the window is
  // destroyed, which closes the dialog with "cancel" unless it closed itself before).
  std::function<void(const Fields&)> on_update;
  std::function<void()> on_dismiss;
  // The dialog's own look at each queued message for its windows, before the dialog keys
  // (a box that turns Escape into WM_CLOSE, say); true when it took the message.
  std::function<bool(MSG&)> on_message;

  // The user chose something the caller carries out now; the dialog stays.
  void Choose(std::string_view choice, Fields fields = {});
  // The dialog ends with this choice; later calls and choices are dropped.
  void Close(std::string_view choice, Fields fields = {});
  bool closed() const { return closed_; }

 private:
  PresenterHost& host_;
  int id_;
  Fields request_;
  bool closed_ = false;
};

// Builds and shows a dialog; it must not wait for the user (the host's loop runs it).
using DialogFactory = std::function<void(DialogSession&)>;
using DialogTable = std::map<std::string, DialogFactory, std::less<>>;

// The socket descriptor of the private argument "--vt-presenter-socket=N" when argv[1] is it
// and N names an open socket other than the standard streams; nothing otherwise.
std::optional<int> PresenterSocketArgument(int argc, char** argv);

// Runs the presenter on the calling (main) thread until its caller ends it or goes away:
// installs the GTK backend, says hello, shows dialogs. Returns the process's exit code (1 when
// the display cannot be opened; the caller then sees no hello).
int RunPresenter(int fd, const DialogTable& dialogs);
// The same on the backend already installed, which it leaves installed.
int ServePresenter(int fd, const DialogTable& dialogs);

}  // namespace vt::win
