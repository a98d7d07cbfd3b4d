// A worker thread that sends a call to a dispatcher's thread while that thread runs its loop:
// for tests of what happens to an exception the call throws on the loop's side.
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "base/dispatcher.h"

namespace vt::test {

// Sends `call` from a new worker while this thread processes `d`'s messages, until the worker
// is done. Answers what the worker saw: the text of the exception Send threw, or "nothing".
inline std::string SendFromWorker(base::Dispatcher& d, base::Dispatcher::Call call) {
  std::string seen = "nothing";
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      d.Send(call);
    } catch (const std::exception& e) {
      seen = e.what();
    }
    done = true;
    d.Interrupt();
  });
  while (!done) {
    d.ProcessMessages();
    d.WaitForWork(10);
  }
  worker.join();
  return seen;
}

}  // namespace vt::test
