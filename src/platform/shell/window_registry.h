// The window registry: how one program finds another's top-level window by class and title,
// brings it forward and hands it WM_COPYDATA. A registered window is a Unix socket in the
// private runtime folder, named after the class and title; only peers running with the same
// effective user are served (SO_PEERCRED), and a client talks only to a window of its own user.
//
// Registration is atomic: Claim takes a lock file beside the socket before it binds, so of
// two programs claiming one name at once exactly one gets it, and a socket left by a program
// that died is replaced. The lock goes with the process, however it ends.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>

#include "base/text.h"
#include "platform/shell/window_request.h"

namespace vt::shell {

struct WindowName {
  base::String class_name;
  base::String title;
};

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};
using PeerCheck = std::function<bool(const PeerCredentials&)>;
// The default check: the peer runs with this process's effective user id.
bool SameEffectiveUser(const PeerCredentials& peer);

class WindowRegistration {
 public:
  // Runs on the main thread, through the main dispatcher, once per whole request.
  using Handler = std::function<void(const WindowRequest&)>;

  // Claims `name` for this process and starts serving it: each request from an accepted peer
  // is read (at most the bytes its header gives, at most kMaxRequestBytes), acknowledged and
  // queued for `handler`. A refused peer, a bad header or a request cut short is dropped, and
  // nothing reaches the handler. Null when another living process holds the name; throws
  // Error when the runtime folder, lock or socket cannot be made.
  static std::unique_ptr<WindowRegistration> Claim(const WindowName& name, Handler handler,
                                                   PeerCheck check = SameEffectiveUser);
  // Call on the main thread: stops serving, drops requests not yet handled, removes the
  // socket and gives up the name.
  ~WindowRegistration();
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;

 private:
  struct Impl;
  explicit WindowRegistration(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Hands `request` to the window registered as `name` and waits for it to be taken. A name
// that is claimed but not yet served is waited for up to `wait_ms`. False when no window holds
// the name, it belongs to a peer `check` refuses, the request is larger than kMaxRequestBytes,
// or the window did not take it.
bool SendWindowRequest(const WindowName& name, const WindowRequest& request,
                       PeerCheck check = SameEffectiveUser, int wait_ms = 2000);

}  // namespace vt::shell
