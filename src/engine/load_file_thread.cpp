/*
 * Runs a volume's first scan or its repeat, as the flag set before the start decides; both end in
 * the same message, which does not tell which one ran.
 */
#include "engine/load_file_thread.h"

#include "engine/messages.h"

namespace vt::engine {

TLoadFileThread::TLoadFileThread(TDiskObject* volume, base::MessageReceiver* window,
                                 base::Dispatcher& dispatcher)
    : TThread(dispatcher), volume_(volume), window_(window) {
  SetFreeOnTerminate(true);
}

void TLoadFileThread::Execute() {
  if (again_)
    volume_->Recover();
  else
    volume_->RunScan();
  GetDispatcher().PostMessage(window_, kWorkerMessage, kScanDone,
                              reinterpret_cast<intptr_t>(volume_));
}

}  // namespace vt::engine
