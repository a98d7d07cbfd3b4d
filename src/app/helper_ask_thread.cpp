/*
 * Takes over the callable that Execute runs later on the new thread.
 */
#include "app/helper_ask_thread.h"

namespace vt::app {

THelperAskThread::THelperAskThread(std::function<base::String()> ask) : ask_(std::move(ask)) {
  SetFreeOnTerminate(true);
}

}  // namespace vt::app
