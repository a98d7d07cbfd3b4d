// The caller's end of a presenter: starts the program again as a child that shows dialogs on
// its own main thread, and talks to it over a socket pair. Uses no window and no other
// thread, so that a process whose main thread is stuck or has failed can still show dialogs
// from any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/presenter/presenter_protocol.h"

namespace vt::win {

class PresenterClient {
 public:
  struct Options {
    std::string executable = "/proc/self/exe";
    std::vector<std::string> extra_arguments;  // after the private argument
    int start_timeout_ms = 15000;              // for the presenter's hello
    int send_timeout_ms = 10000;               // a presenter that stops reading is given up
  };

  // What the user did, or what became of a dialog.
  struct Event {
    enum class Kind { kChoice, kClosed, kTimeout };
    Kind kind = Kind::kTimeout;
    int dialog = 0;
    std::string choice;
    Fields fields;
  };

  // Null when no presenter can start: no display, the executable missing or failing, or no
  // hello in time. The caller then presents on the console.
  static std::unique_ptr<PresenterClient> Start(const Options& options);
  // Takes over a connected socket whose other end is a presenter (pid may be 0: no child to
  // wait for) and waits for its hello. Null without one.
  static std::unique_ptr<PresenterClient> Adopt(int fd, pid_t pid, int timeout_ms,
                                                int send_timeout_ms = 10000);

  // Ends the presenter: asks it to close, then waits for it briefly before killing it.
  ~PresenterClient();
  PresenterClient(const PresenterClient&) = delete;
  PresenterClient& operator=(const PresenterClient&) = delete;

  // Shows a dialog by name; its number, or 0 when the presenter is gone.
  int Show(std::string_view dialog, const Fields& fields);
  bool Update(int dialog, const Fields& fields);
  bool Dismiss(int dialog);
  // The next event, waiting up to timeout_ms (negative: without limit). When the presenter
  // dies or breaks the protocol, every dialog still open is reported closed with the choice
  // "cancel", and then so is dialog 0, at every later call: never a hang.
  Event Next(int timeout_ms);
  bool Alive() const { return fd_ >= 0; }
  pid_t pid() const { return pid_; }
  // Why the presenter was given up, when it was.
  const std::string& error() const { return error_; }

 private:
  PresenterClient(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  bool Send(const Frame& frame);
  // Reads one frame, waiting up to timeout_ms; false on timeout (frame kind untouched) or on
  // the presenter's loss (Alive() false).
  bool Receive(Frame* frame, int timeout_ms);
  void Lose(std::string why);
  Event CancelNext();

  int fd_;
  pid_t pid_;
  FrameReader reader_;
  int next_dialog_ = 1;
  std::vector<int> open_;
  std::string error_;
};

}  // namespace vt::win
