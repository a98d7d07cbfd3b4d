// While the box waits for its answer, the program may be told to end: SIGTERM or SIGHUP when the
// session ends (a logout), with SIGKILL a few seconds later. The report is saved first, as the
// answer would have saved it (as far as it is complete, then complete when time allows), and
// then the process ends with that signal.
#pragma once

#include <functional>

namespace vt::crash {

// For its lifetime, SIGTERM and SIGHUP run `save` on a thread of the reporter
// ("qelExcept - SessionEndThread") and then end the process with the signal's default action.
// The actions found before are put back at the end. One at a time (the box is shown by the
// handler thread only).
class SaveOnEndWhileShown {
 public:
  explicit SaveOnEndWhileShown(std::function<void()> save);
  ~SaveOnEndWhileShown();
  SaveOnEndWhileShown(const SaveOnEndWhileShown&) = delete;
  SaveOnEndWhileShown& operator=(const SaveOnEndWhileShown&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace vt::crash
