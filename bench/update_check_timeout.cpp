// How long an update check takes when the update host never answers, with the check's own
// time-outs, in the two ways a dead host shows itself:
//   - the connection opens (the host's kernel accepts it) but no reply ever comes;
//   - the connection never opens (every SYN is dropped).
// Both stand-ins listen on the loopback interface. A third check goes to the address the program
// uses, on the maker's update host, which does not exist: its name is looked up through the
// machine's resolver. Prints the time from the start of each check to its OnDone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/dispatcher.h"
#include "services/server_addresses.h"
#include "services/update_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A listening socket that never accepts. With `fill` its one-entry queue is taken by a
// connection of our own, so the kernel drops every further SYN.
struct DeadHost {
  int listener = -1, filler = -1;
  int port = 0;

  explicit DeadHost(bool fill) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(listener, 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    if (fill) {
      filler = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&addr), len);
    }
  }
  ~DeadHost() {
    if (filler >= 0) ::close(filler);
    ::close(listener);
  }
};

void Measure(const char* what, const vt::base::String& url) {
  vt::base::Dispatcher dispatcher;
  vt::services::TCheckUpdate check(131, url, dispatcher);
  Clock::time_point start = Clock::now(), done;
  int32_t build = 0;
  check.OnDone = [&](vt::services::TCheckUpdate*, const vt::base::String&,
                     const vt::base::StringList&, const vt::base::String&, int32_t b) {
    done = Clock::now();
    build = b;
  };
  check.Start();
  check.WaitFor();
  double seconds = std::chrono::duration<double>(done - start).count();
  std::printf("%-44s %6.2f s  (OnDone: build %d, the build the check was given)\n", what, seconds,
              build);
}

}  // namespace

int main() {
  const vt::net::Timeouts& t = vt::services::kDownloadTimeouts;
  std::printf(
      "Update check against a host that never answers (connect %d ms, idle %d ms, "
      "total %d ms)\n",
      t.connect_ms, t.idle_ms, t.total_ms);
  for (bool fill : {false, true}) {
    DeadHost host(fill);
    std::string url = "http://127.0.0.1:" + std::to_string(host.port) + "/update/vtkverinfo.txt";
    Measure(
        fill ? "connection never opens (SYNs dropped):" : "connection opens, no reply ever comes:",
        vt::base::FromUtf8(url));
  }
  Measure("the maker's update host (no such host):",
          vt::services::UpdateServerUrl(vt::services::kUpdateInfoPath));
  return 0;
}
