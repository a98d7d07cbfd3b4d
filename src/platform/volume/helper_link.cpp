#include "platform/volume/helper_link.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "base/debug_output.h"
#include "base/thread_start.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/served_window.h"
#include "platform/watch/change_queue.h"
#include "platform/watch/forwarded_changes.h"

namespace vt::volume {

namespace {

// How long an open waits for the helper, which may be making its listing again.
constexpr auto kAnswerWait = std::chrono::seconds(120);

// The helper gives device nodes only; a volume named otherwise would stand in for a path the
// user's own opens should decide, so it is not taken.
bool IsDeviceNode(const std::string& path) {
  return path.starts_with("/dev/") && path.find("/../") == std::string::npos;
}

watch::NamedChange RelativeChange(const HelperRecord& r) {
  std::string path = r.texts[1].empty() ? r.texts[2] : r.texts[1] + "/" + r.texts[2];
  return watch::NameChange(r.number, path);
}

bool IsAnswer(HelperKind kind) {
  return kind == HelperKind::kServed || kind == HelperKind::kRefused;
}

// The open requests on the helper's socket: one at a time, each answered in turn; the thread
// that reads the socket hands the answers over.
class HelperClient {
 public:
  explicit HelperClient(base::Fd sock) : sock_(std::move(sock)) {}
  int Socket() const { return sock_.get(); }

  HelperGrant Ask(const GivenVolume& v) {
    std::lock_guard<std::mutex> turn(turn_);
    std::unique_lock<std::mutex> hold(mutex_);
    if (gone_) return {};
    answered_ = false;
    HelperRecord request{HelperKind::kOpen, 0, {v.device, "", ""}, v.offset, v.length};
    if (!SendRecord(sock_.get(), request)) return {};
    if (!ready_.wait_for(hold, kAnswerWait, [this] { return answered_ || gone_; }) || !answered_)
      return {};
    HelperRecord answer = std::move(answer_);
    base::Fd fd = std::move(fd_);
    answered_ = false;
    hold.unlock();
    // An answer to another window (one that came after its asker gave up) grants nothing.
    if (answer.texts[0] != v.device || answer.offset != v.offset) return {};
    HelperGrant grant;
    if (answer.kind == HelperKind::kServed) grant.served = ServedWindow::Attach(std::move(fd));
    return grant;
  }

  void Deliver(HelperRecord answer, base::Fd fd) {
    std::lock_guard<std::mutex> hold(mutex_);
    answer_ = std::move(answer);
    fd_ = std::move(fd);
    answered_ = true;
    ready_.notify_all();
  }

  // The helper has ended: the socket is closed, as no request is sent once gone_ is set (each is
  // sent under mutex_), so its number cannot reach a descriptor opened later.
  void Gone() {
    std::lock_guard<std::mutex> hold(mutex_);
    gone_ = true;
    sock_ = base::Fd(-1);
    ready_.notify_all();
  }

 private:
  base::Fd sock_;
  std::mutex turn_;
  std::mutex mutex_;
  std::condition_variable ready_;
  HelperRecord answer_;
  base::Fd fd_{-1};
  bool answered_ = false;
  bool gone_ = false;
};

// Takes records from `sock` until the helper closes it, then ends every forwarded source.
void ReadHelper(int sock, HelperClient& client) {
  for (;;) {
    HelperRecord record;
    base::Fd fd(-1);
    ReceiveStatus status = ReceiveRecord(sock, record, fd);
    if (status == ReceiveStatus::kClosed) break;
    if (status != ReceiveStatus::kRecord) continue;
    if (IsAnswer(record.kind))
      client.Deliver(std::move(record), std::move(fd));
    else
      TakeChange(record);
  }
  client.Gone();
  watch::EndForwarding();
}

}  // namespace

void TakeChange(const HelperRecord& record) {
  switch (record.kind) {
    case HelperKind::kWatching:
      watch::ForwardWatching(record.texts[0]);
      break;
    case HelperKind::kChange: {
      watch::NamedChange change = RelativeChange(record);
      watch::ForwardChange(record.texts[0], change.action, std::move(change.name));
      break;
    }
    case HelperKind::kOverflow:
      watch::ForwardOverflow(record.texts[0]);
      break;
    default:
      break;  // answers to requests this program did not make
  }
}

namespace {

HelperListing ReadListing(int sock, std::vector<GivenVolume>& given) {
  HelperListing listing;
  HelperRecord record;
  base::Fd fd(-1);
  ReceiveStatus first = ReceiveRecord(sock, record, fd);
  if (first == ReceiveStatus::kClosed) return listing;
  // A helper of another build says another version, or (older still) no hello at all, in
  // records of another layout.
  if (first == ReceiveStatus::kRefused || record.kind != HelperKind::kHello ||
      record.number != kHelperProtocolVersion) {
    listing.status = HelperStatus::kVersionMismatch;
    base::DebugOutput("The volume helper speaks another protocol: run scripts/setup.sh");
    return listing;
  }
  for (;;) {
    if (ReceiveRecord(sock, record, fd) != ReceiveStatus::kRecord) return listing;
    switch (record.kind) {
      case HelperKind::kListEnd:
        listing.status = HelperStatus::kReady;
        return listing;
      case HelperKind::kBusy:
        listing.status = HelperStatus::kBusy;
        return listing;
      case HelperKind::kVolume:
        if (IsDeviceNode(record.texts[0]) && record.length > 0) {
          given.push_back(
              {record.texts[0], record.number, record.offset, record.length, record.texts[1]});
          ++listing.given;
        }
        break;
      default:
        TakeChange(record);
        break;
    }
  }
}

}  // namespace

HelperListing ReceiveHelperListing(int sock) {
  std::vector<GivenVolume> given;
  HelperListing listing = ReadListing(sock, given);
  if (listing.complete()) SetGivenVolumes(std::move(given), nullptr);
  return listing;
}

HelperListing AttachVolumeHelper(base::Fd sock) {
  if (!SendHello(sock.get())) return {};
  // A helper started again after one ended forwards the changes of the volumes it watches; its
  // listing names them.
  watch::ResumeForwarding();
  std::vector<GivenVolume> given;
  HelperListing listing = ReadListing(sock.get(), given);
  if (!listing.complete()) return listing;
  // The socket stays open while the helper serves: the helper ends when the program closes it,
  // and the program closes it once the helper has ended. The client lives while the listing or
  // the reading thread needs it.
  auto client = std::make_shared<HelperClient>(std::move(sock));
  SetGivenVolumes(std::move(given), [client](const GivenVolume& v) { return client->Ask(v); });
  base::StartThread("volume helper", [client] { ReadHelper(client->Socket(), *client); }).detach();
  return listing;
}

}  // namespace vt::volume
