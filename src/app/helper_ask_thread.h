// Asks for the volume helper again, as the start does (sudo's task or pkexec, then the helper's
// listing), on a thread of its own: the answer may wait for a password prompt or for a helper
// busy listing the volumes, and the window stays live meanwhile.
#pragma once

#include <functional>

#include "base/text.h"
#include "base/thread.h"

namespace vt::app {

class THelperAskThread : public base::TThread {
 public:
  // Created suspended and freeing itself when done; the caller starts it. Its OnTerminate reads
  // Note.
  explicit THelperAskThread(std::function<base::String()> ask);
  // Once the thread has ended: the status line's note on the answer, empty when the helper is
  // back.
  const base::String& Note() const { return note_; }

 protected:
  void Execute() override { note_ = ask_(); }

 private:
  std::function<base::String()> ask_;
  base::String note_;
};

}  // namespace vt::app
