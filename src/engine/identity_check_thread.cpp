/*
 * Checks the given volumes one after another and keeps, in that order, those whose answer is not
 * kSame; a stop request is noticed only between two checks.
 */
#include "engine/identity_check_thread.h"

namespace vt::engine {

TIdentityCheckThread::TIdentityCheckThread(std::vector<TDiskObject*> volumes,
                                           base::Dispatcher& dispatcher)
    : TThread(dispatcher), volumes_(std::move(volumes)) {
  SetFreeOnTerminate(true);
}

void TIdentityCheckThread::Execute() {
  for (TDiskObject* volume : volumes_) {
    if (Terminated()) return;
    TDiskObject::TIdentity found = volume->CheckIdentity();
    if (found != TDiskObject::TIdentity::kSame) found_.emplace_back(volume, found);
  }
}

}  // namespace vt::engine
