#include "platform/volume/helper_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/volume/helper_protocol.h"
#include "platform/volume/helper_watch.h"
#include "platform/volume/served_window.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {

namespace {

// How many windows may be served at once: each is a thread and two descriptors in root's
// process.
constexpr size_t kMaxServed = 64;

bool HasHolderDevices(const std::string& dir) {
  return !sysfs::List(dir + "/holders").empty();
}

uint32_t SectorSize(const std::string& dir) {
  uint64_t sector = sysfs::ReadNumber(dir + "/queue/logical_block_size").value_or(512);
  return sector >= 512 && sector <= 65536 ? static_cast<uint32_t>(sector) : 512;
}

// Probes one device node: `read_table` for a disk whose partitions have no nodes of their own.
// `number` names a partition node's place on its disk.
void ProbeNode(const std::string& node, uint32_t number, uint32_t sector_size, bool read_table,
               bool hand, const ProbeWork& probe, std::chrono::milliseconds limit,
               std::vector<GrantedVolume>& out) {
  base::Fd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
    return;
  std::unique_ptr<Volume> whole =
      Volume::FromDescriptor(base::Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)), node);
  if (!whole || whole->Length() == 0) return;
  std::optional<std::vector<ProbedVolume>> found =
      ProbeInChild({fd.get(), whole->Length(), sector_size, read_table}, probe, limit);
  if (!found) {
    std::fprintf(stderr, "velltarvik-volumes: the probe of %s failed; it is not given\n",
                 node.c_str());
    return;
  }
  for (const ProbedVolume& v : *found) {
    if (!IsGivenFileSystem(v.file_system) || !SignatureMatches(fd.get(), v.offset, v.file_system))
      continue;
    // Only a volume that is its node entire may be handed as the node.
    bool entire = v.offset == 0 && v.length == whole->Length();
    out.push_back({node, read_table ? v.number : number, v.offset, v.length,
                   FileSystemInfo{v.file_system, v.label}, hand && entire});
  }
}

// What the listing depends on in sysfs: a change here (a disk attached, a loop device set up or
// given another file) calls for a new listing.
std::string Fingerprint(const DriveSources& sources) {
  std::string print;
  for (const std::string& name : sysfs::List(sources.sys_block)) {
    std::string dir = sources.sys_block + "/" + name;
    print += name + "=" + sysfs::ReadLine(dir + "/size").value_or("") + ":" +
             BackingFile(sources.sys_block, name) + ";";
    for (const sysfs::Partition& p : sysfs::Partitions(dir))
      print += p.name + "@" + std::to_string(p.start) + "+" + std::to_string(p.size) + ";";
  }
  return print;
}

// The listing the helper answers from: made again on a change, at most once per interval.
class GrantListing {
 public:
  explicit GrantListing(const HelperOptions& options) : options_(options) { Make(); }

  // Makes the listing again, for a change of the mount table: a device mounted since may hold
  // something else now, and its mount is watched only if the new listing still gives it. At most
  // once per interval: the caller waits for its turn.
  void Remake() {
    std::unique_lock<std::mutex> hold(mutex_);
    auto due = made_ + options_.refresh_interval;
    hold.unlock();
    std::this_thread::sleep_until(due);
    hold.lock();
    MakeLocked();
  }

  void RefreshIfChanged() {
    std::lock_guard<std::mutex> hold(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (now - made_ < options_.refresh_interval) return;
    if (Fingerprint(options_.sources) == fingerprint_) return;
    MakeLocked();
  }

  std::vector<GrantedVolume> Volumes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return volumes_;
  }

  std::vector<std::string> Devices() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> devices;
    for (const GrantedVolume& v : volumes_)
      if (v.offset == 0) devices.push_back(v.device);
    return devices;
  }

  std::optional<GrantedVolume> Find(const std::string& device, uint64_t offset, uint64_t length) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const GrantedVolume& v : volumes_)
      if (v.device == device && v.offset == offset && (length == 0 || length == v.length)) return v;
    return std::nullopt;
  }

 private:
  void Make() {
    std::lock_guard<std::mutex> hold(mutex_);
    MakeLocked();
  }
  void MakeLocked() {
    fingerprint_ = Fingerprint(options_.sources);
    volumes_ = ListGrantedVolumes(options_.sources, options_.probe, options_.probe_limit);
    made_ = std::chrono::steady_clock::now();
  }

  const HelperOptions& options_;
  std::mutex mutex_;
  std::vector<GrantedVolume> volumes_;
  std::string fingerprint_;
  std::chrono::steady_clock::time_point made_;
};

// The windows being served; each ends when the program closes its socket, or at the end.
class ServedWindows {
 public:
  ~ServedWindows() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (Served& s : served_) ::shutdown(s.sock.get(), SHUT_RDWR);
    for (Served& s : served_) s.thread.join();
  }

  // The program's end of a new window's socket; invalid when no more may be served.
  base::Fd Serve(const GrantedVolume& v) {
    std::lock_guard<std::mutex> hold(mutex_);
    Reap();
    if (served_.size() >= kMaxServed) return base::Fd(-1);
    base::Fd device(::open(v.device.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    int pair[2];
    if (device.get() < 0 || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
      return base::Fd(-1);
    base::Fd program(pair[0]);
    auto done = std::make_shared<std::atomic<bool>>(false);
    Served& s = served_.emplace_back(Served{base::Fd(pair[1]), {}, done});
    s.thread = std::thread([sock = s.sock.get(), dev = std::move(device), v, done] {
      ServeWindow(sock, dev.get(), v.offset, v.length, v.info);
      *done = true;
    });
    return program;
  }

 private:
  struct Served {
    base::Fd sock;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void Reap() {
    for (auto it = served_.begin(); it != served_.end();) {
      if (!*it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = served_.erase(it);
    }
  }

  std::mutex mutex_;
  std::vector<Served> served_;
};

bool Refuse(int sock, const HelperRecord& request) {
  HelperRecord record;
  record.kind = HelperKind::kRefused;
  record.texts[0] = request.texts[0];
  record.offset = request.offset;
  record.length = request.length;
  return SendRecord(sock, record);
}

bool Answer(int sock, const HelperRecord& request, GrantListing& listing, ServedWindows& served) {
  listing.RefreshIfChanged();
  std::optional<GrantedVolume> v = listing.Find(request.texts[0], request.offset, request.length);
  if (!v) return Refuse(sock, request);
  HelperRecord record;
  record.texts[0] = v->device;
  record.offset = v->offset;
  record.length = v->length;
  base::Fd fd = v->hand ? base::Fd(::open(v->device.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW))
                        : served.Serve(*v);
  if (fd.get() < 0) return Refuse(sock, request);
  record.kind = v->hand ? HelperKind::kDevice : HelperKind::kServed;
  return SendRecord(sock, record, fd.get());
}

// Says this helper's hello first, so that a program of another build that waits for its
// listing learns of the mismatch rather than waiting on, then takes the program's hello with its
// credentials; false when it is not one, or none came in time.
bool Greet(int sock, std::chrono::milliseconds limit, HelperRecord& hello, ucred& sender) {
  int on = 1, off = 0;
  ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  SendRecord(sock, {HelperKind::kHello, kHelperProtocolVersion, {}});
  pollfd p{sock, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  base::Fd stray(-1);
  ReceiveStatus status = ReceiveRecord(sock, hello, stray, &sender);
  ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &off, sizeof off);
  return status == ReceiveStatus::kRecord && hello.kind == HelperKind::kHello;
}

}  // namespace

std::vector<GrantedVolume> ListGrantedVolumes(const DriveSources& sources, const ProbeWork& probe,
                                              std::chrono::milliseconds probe_limit) {
  std::vector<std::string> names = sysfs::List(sources.sys_block);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return DeviceNameLess(a, b); });
  std::vector<GrantedVolume> out;
  for (const std::string& name : names) {
    // A loop device's node (and a partition node of one) reaches the loop driver, whose ioctls
    // need only an open descriptor: its volumes are served, never handed.
    const bool loop = !BackingFile(sources.sys_block, name).empty();
    if (!loop && !IsPhysicalDisk(sources.sys_block, name)) continue;
    std::string dir = sources.sys_block + "/" + name;
    uint32_t sector = SectorSize(dir);
    std::vector<sysfs::Partition> parts = sysfs::Partitions(dir);
    for (const sysfs::Partition& p : parts) {
      if (HasHolderDevices(dir + "/" + p.name)) continue;
      ProbeNode(sysfs::DevicePath(sources.dev, p.name), p.number, sector, false, !loop, probe,
                probe_limit, out);
    }
    if (parts.empty() && !HasHolderDevices(dir))
      ProbeNode(sysfs::DevicePath(sources.dev, name), 0, sector, loop, !loop, probe, probe_limit,
                out);
  }
  return out;
}

namespace {

// The lock file, root's alone; an entry that is not (made by someone who could, in a folder
// that allows it) is replaced rather than trusted or given in to.
base::Fd OpenLockFile(const std::string& file) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    base::Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st;
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && !(st.st_mode & 077) && st.st_nlink == 1)
      return fd;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) break;
  }
  return base::Fd(-1);
}

}  // namespace

base::Fd HoldUserLock(const std::string& file, uint32_t uid) {
  base::Fd fd = OpenLockFile(file);
  if (fd.get() < 0) return fd;
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(uid);
  byte.l_len = 1;
  if (::fcntl(fd.get(), F_OFD_SETLK, &byte) != 0) return base::Fd(-1);
  return fd;
}

int ServeVolumeHelper(int sock, const HelperOptions& options) {
  HelperRecord hello;
  ucred sender{};
  if (!Greet(sock, options.hello_limit, hello, sender)) return kHelperBroken;
  if (hello.number != kHelperProtocolVersion) {
    std::fprintf(stderr,
                 "velltarvik-volumes: the program speaks protocol %u, this helper %u; run "
                 "scripts/setup.sh to install the helper that belongs to it\n",
                 hello.number, kHelperProtocolVersion);
    return kHelperMismatch;
  }
  if (options.owner && sender.uid != *options.owner) return kHelperStranger;
  base::Fd lock(-1);
  if (!options.lock_file.empty()) {
    lock = HoldUserLock(options.lock_file, options.owner.value_or(sender.uid));
    if (lock.get() < 0) {
      SendRecord(sock, {HelperKind::kBusy, 0, {}});
      return kHelperBusy;
    }
  }
  GrantListing listing(options);
  for (const GrantedVolume& v : listing.Volumes()) {
    HelperRecord record{
        HelperKind::kVolume, v.number, {v.device, v.info.name, ""}, v.offset, v.length};
    if (!SendRecord(sock, record)) return kHelperBroken;
  }
  ServedWindows served;
  MountWatch watch(
      sock, options.sources.mountinfo, [&listing] { return listing.Devices(); },
      [&listing] { listing.Remake(); });
  if (options.watch_changes) watch.Start();
  if (!SendRecord(sock, {HelperKind::kListEnd, 0, {}})) return kHelperBroken;
  for (;;) {
    HelperRecord request;
    base::Fd stray(-1);
    ReceiveStatus status = ReceiveRecord(sock, request, stray);
    if (status == ReceiveStatus::kClosed) return kHelperDone;
    if (status == ReceiveStatus::kRefused || request.kind != HelperKind::kOpen)
      return kHelperBroken;
    if (!Answer(sock, request, listing, served)) return kHelperBroken;
  }
}

}  // namespace vt::volume
