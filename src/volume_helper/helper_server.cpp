#include "volume_helper/helper_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>

#include "platform/volume/helper_protocol.h"
#include "platform/volume/sysfs.h"
#include "volume_helper/device_look.h"
#include "volume_helper/helper_watch.h"
#include "volume_helper/serve_window.h"
#include "volume_helper/table_entries.h"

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

bool Overlaps(uint64_t a_start, uint64_t a_length, uint64_t b_start, uint64_t b_length) {
  return a_start < b_start + b_length && b_start < a_start + a_length;
}

// What one device's probe answered, kept by the device's identity and its first bytes, so that a
// new listing probes again only the devices that changed, and a device whose probe failed (or
// ran out of time) costs that time once.
class ProbeMemo {
 public:
  using Answer = std::optional<std::vector<ProbedVolume>>;

  std::optional<Answer> Find(const std::string& key) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = last_.find(key);
    if (it == last_.end()) return std::nullopt;
    next_[key] = it->second;
    return it->second;
  }
  void Keep(const std::string& key, const Answer& answer) {
    std::lock_guard<std::mutex> hold(mutex_);
    next_[key] = answer;
  }
  // Forgets the answers of devices the last listing did not meet.
  void ListingDone() {
    std::lock_guard<std::mutex> hold(mutex_);
    last_ = std::move(next_);
    next_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Answer> last_, next_;
};

std::string MemoKey(std::string key, const DeviceIdentity& id, const ProbeRequest& request) {
  for (uint64_t field :
       {id.device, id.inode, id.diskseq, id.start, id.size, id.backing_device, id.backing_inode,
        id.backing_offset, uint64_t{request.sector_size}, uint64_t{request.read_table}})
    key.append(reinterpret_cast<const char*>(&field), sizeof field);
  return key;
}

// One device node to probe: `read_table` for a disk whose partitions have no nodes of their own;
// `number` names a partition node's place on its disk.
struct ProbeJob {
  std::string node;
  uint32_t number = 0;
  uint32_t sector_size = 512;
  bool read_table = false;
  bool alone = true;  // HelperOptions::refuse_other_signatures
};

// The device's first bytes: the memo's key, and for a table the parent checks, the MBR and the
// GPT header.
uint32_t HeadBytes(const ProbeJob& job) {
  return std::max<uint32_t>(4096, 2 * job.sector_size);
}

// Where an answer may name a volume. A node the kernel made for a partition, a disk without
// partitions and a loop device read as one volume are each that one volume, at their start: a
// child that names any other offset names bytes inside it (an image file lying in a partition's
// file system, say), and is not believed. For a loop device whose table the child read, an entry
// of that table as the parent reads it itself.
std::vector<TableEntry> WholeDevice(const DeviceLook& look) {
  return {TableEntry{0, look.identity.size}};
}

void AddEntries(std::vector<TableEntry>& to, const std::vector<TableEntry>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The parent's own check of one volume the child named, with the bytes read at its start: it
// starts where an entry does, the boot sector there is a sound one of the file system named, no
// other file system's signature lies beside it (when `job.alone` asks), and the window ends where
// the entry or that file system ends, so that a child made to lie can name no byte outside an
// NTFS or FAT volume that a partition entry names. `table` holds the sectors of the table the
// helper read itself (TableSectorBytes), empty otherwise: they become part of a partition's
// identity.
std::optional<GrantedVolume> CheckAnswer(const ProbeJob& job, const DeviceIdentity& id,
                                         const ProbedVolume& v, const std::string& first,
                                         const std::vector<TableEntry>& entries,
                                         const std::string& table) {
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [&](const TableEntry& e) { return e.start == v.offset; });
  if (entry == entries.end() || first.size() < 512) return std::nullopt;
  std::optional<BootSector> boot = ParseBootSector(reinterpret_cast<const uint8_t*>(first.data()));
  if (!boot || !OfFamily(*boot, v.file_system)) return std::nullopt;
  const uint64_t length = std::min({v.length, entry->size, boot->size});
  if (job.alone && HoldsOtherSignature(std::string_view(first).substr(0, length)))
    return std::nullopt;
  const bool partition = job.read_table && v.number > 0 && !table.empty();
  ListedIdentity identity{id, *boot, partition ? table : std::string(),
                          partition ? job.sector_size : 0, job.alone};
  return GrantedVolume{job.node, job.read_table ? v.number : job.number, v.offset,
                       length,   FileSystemInfo{v.file_system, v.label}, identity};
}

// The answers the parent checks: NTFS and FAT volumes that share no byte with another named
// volume (two volumes on the same bytes: at least one of them is not what it says).
std::vector<const ProbedVolume*> Candidates(const std::vector<ProbedVolume>& found) {
  std::vector<const ProbedVolume*> named;
  for (const ProbedVolume& v : found)
    if (IsGivenFileSystem(v.file_system) &&
        std::none_of(found.begin(), found.end(), [&](const ProbedVolume& other) {
          return &other != &v && Overlaps(v.offset, v.length, other.offset, other.length);
        }))
      named.push_back(&v);
  return named;
}

std::vector<GrantedVolume> CheckAnswers(const ProbeJob& job, const DeviceLook& look,
                                        const std::vector<ProbedVolume>& found,
                                        std::chrono::milliseconds limit) {
  std::vector<GrantedVolume> out;
  std::vector<const ProbedVolume*> named = Candidates(found);
  if (named.empty()) return out;
  std::vector<TableEntry> entries = WholeDevice(look);
  std::string_view head = look.bytes[0];
  const uint32_t sector = job.sector_size;
  std::optional<DeviceExtent> gpt;
  if (job.read_table && head.size() >= 2 * sector) {
    AddEntries(entries, PrimaryEntries(head.substr(0, sector), sector));
    gpt = GptEntryArray(head.substr(sector, sector), sector);
  }
  // Each volume's first bytes, as far as the signatures looked for; the table's sectors, which
  // are part of its partitions' identity; the GPT's entries.
  std::vector<DeviceExtent> extents;
  const uint32_t head_bytes = job.alone ? uint32_t{kSignatureHeadBytes} : 512;
  for (const ProbedVolume* v : named)
    extents.push_back({v->offset, uint32_t(std::min<uint64_t>(head_bytes, v->length))});
  const size_t table_at = extents.size();
  const bool table = job.read_table && look.identity.size >= 3 * uint64_t{sector};
  if (table)
    for (uint64_t at : {uint64_t{0}, uint64_t{sector}, look.identity.size - sector})
      extents.push_back({at, sector});
  if (gpt) extents.push_back(*gpt);
  // Read in a child of its own too, with the device the first look opened: one that stopped
  // answering since, or is no longer the device first looked at, gives nothing.
  DeviceLook again = LookAtDevice(job.node, look.device.get(), extents, limit);
  if (again.status != DeviceLook::Status::kRead || again.identity != look.identity) return out;
  if (gpt) AddEntries(entries, GptEntries(again.bytes.back(), head.substr(sector, sector), sector));
  const std::string sectors =
      table ? TableSectorBytes(again.bytes[table_at], again.bytes[table_at + 1],
                               again.bytes[table_at + 2])
            : std::string();
  for (size_t i = 0; i < named.size(); ++i)
    if (std::optional<GrantedVolume> g =
            CheckAnswer(job, look.identity, *named[i], again.bytes[i], entries, sectors))
      out.push_back(std::move(*g));
  return out;
}

void SayUnreadable(const std::string& node, std::chrono::milliseconds limit) {
  std::fprintf(stderr,
               "velltarvik-volumes: %s did not answer within %lld ms: an unreadable volume, not "
               "given\n",
               node.c_str(), static_cast<long long>(limit.count()));
}

struct ListingLimits {
  std::chrono::milliseconds probe, look;
};

std::vector<GrantedVolume> ProbeNode(const ProbeJob& job, const ProbeWork& probe,
                                     ListingLimits limits, ProbeMemo* memo) {
  DeviceLook look = LookAtDevice(job.node, -1, {{0, HeadBytes(job)}}, limits.look);
  if (look.status == DeviceLook::Status::kNoAnswer) SayUnreadable(job.node, limits.look);
  if (look.status != DeviceLook::Status::kRead || look.identity.size == 0) return {};
  ProbeRequest request{look.device.get(), look.identity.size, job.sector_size, job.read_table};
  std::string key = memo ? MemoKey(look.bytes[0], look.identity, request) : std::string();
  std::optional<ProbeMemo::Answer> known = memo ? memo->Find(key) : std::nullopt;
  ProbeMemo::Answer found = known ? *known : ProbeInChild(request, probe, limits.probe);
  // The device answered the look just now: a probe child that gave no answer may have been
  // stuck in what it took over from this process as it was forked (a lock another thread held
  // at that moment), not on the device, so it is asked once more before the device is left out.
  if (!known && !found) found = ProbeInChild(request, probe, limits.probe);
  if (memo && !known) memo->Keep(key, found);
  if (!found) {
    std::fprintf(stderr, "velltarvik-volumes: the probe of %s failed; it is not given\n",
                 job.node.c_str());
    return {};
  }
  return CheckAnswers(job, look, *found, limits.look);
}

// Probes the devices side by side, so that one slow device costs the listing its own time
// limit once, not once per device; the volumes come in the jobs' order.
std::vector<GrantedVolume> ProbeAll(const std::vector<ProbeJob>& jobs, const ProbeWork& probe,
                                    ListingLimits limits, ProbeMemo* memo) {
  // A build with AddressSanitizer probes one device at a time: its allocator, unlike the C
  // library's, is not locked around fork(), so a look or probe child forked while another
  // probing thread allocates may inherit its lock held and wait until its deadline.
#if defined(__SANITIZE_ADDRESS__)
  constexpr auto kLaunch = std::launch::deferred;
#else
  constexpr auto kLaunch = std::launch::async;
#endif
  std::vector<std::future<std::vector<GrantedVolume>>> probes;
  for (const ProbeJob& job : jobs)
    probes.push_back(std::async(kLaunch, [&job, &probe, limits, memo] {
      return ProbeNode(job, probe, limits, memo);
    }));
  std::vector<GrantedVolume> out;
  for (auto& p : probes)
    for (GrantedVolume& v : p.get()) out.push_back(std::move(v));
  if (memo) memo->ListingDone();
  return out;
}

// The partitions that share no byte with another: a table whose entries overlap names some
// bytes twice, and the kernel makes a node of each.
std::vector<sysfs::Partition> SeparatePartitions(const std::vector<sysfs::Partition>& parts) {
  std::vector<sysfs::Partition> separate;
  for (const sysfs::Partition& p : parts)
    if (std::none_of(parts.begin(), parts.end(), [&](const sysfs::Partition& other) {
          return &other != &p && Overlaps(p.start, p.size, other.start, other.size);
        }))
      separate.push_back(p);
  return separate;
}

std::vector<GrantedVolume> ListVolumesToGrant(const DriveSources& sources, const ProbeWork& probe,
                                              ListingLimits limits, ProbeMemo* memo,
                                              bool alone = true) {
  std::vector<std::string> names = sysfs::List(sources.sys_block);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return DeviceNameLess(a, b); });
  std::vector<ProbeJob> jobs;
  for (const std::string& name : names) {
    const bool loop = !BackingFile(sources.sys_block, name).empty();
    if (!loop && !IsPhysicalDisk(sources.sys_block, name)) continue;
    std::string dir = sources.sys_block + "/" + name;
    uint32_t sector = SectorSize(dir);
    std::vector<sysfs::Partition> parts = sysfs::Partitions(dir);
    for (const sysfs::Partition& p : SeparatePartitions(parts))
      if (!HasHolderDevices(dir + "/" + p.name))
        jobs.push_back({sysfs::DevicePath(sources.dev, p.name), p.number, sector, false, alone});
    if (parts.empty() && !HasHolderDevices(dir))
      jobs.push_back({sysfs::DevicePath(sources.dev, name), 0, sector, loop, alone});
  }
  return ProbeAll(jobs, probe, limits, memo);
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

  // An opening found a device changed unseen: the next listing is made from what it holds now.
  void MarkStale() {
    std::lock_guard<std::mutex> hold(mutex_);
    stale_ = true;
  }

  void RefreshIfChanged() {
    std::lock_guard<std::mutex> hold(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (now - made_ < options_.refresh_interval) return;
    if (!stale_ && Fingerprint(options_.sources) == fingerprint_) return;
    MakeLocked();
  }

  std::vector<GrantedVolume> Volumes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return volumes_;
  }

  // The devices whose mounts may be watched: whole-device volumes that still hold, now, what
  // was listed (identity and boot sector read again), so a mount is never marked on the word of
  // an old listing. Looked at without the lock, which openings wait for.
  std::vector<GivenDevice> Devices() {
    std::vector<GrantedVolume> volumes = Volumes();
    std::vector<GivenDevice> devices;
    for (const GrantedVolume& v : volumes)
      if (v.offset == 0 && StillAsListed(v, options_.look_limit))
        devices.push_back({v.device, v.info.name});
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
    volumes_ = ListVolumesToGrant(options_.sources, options_.probe,
                                  {options_.probe_limit, options_.look_limit}, &memo_,
                                  options_.refuse_other_signatures);
    made_ = std::chrono::steady_clock::now();
    stale_ = false;
  }

  const HelperOptions& options_;
  std::mutex mutex_;
  ProbeMemo memo_;
  std::vector<GrantedVolume> volumes_;
  std::string fingerprint_;
  std::chrono::steady_clock::time_point made_;
  bool stale_ = false;
};

// The windows being served; each ends when the program closes its socket, when its device is no
// longer what was listed, or at the end.
class ServedWindows {
 public:
  ServedWindows() = default;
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
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return base::Fd(-1);
    base::Fd program(pair[0]);
    WindowSource source;
    source.offset = v.offset;
    source.length = v.length;
    source.open = [v] { return OpenAsListed(v.device, v.offset, v.identity); };
    source.still_as_listed = [v](int fd) { return StillAsListed(fd, v.offset, v.identity); };
    auto done = std::make_shared<std::atomic<bool>>(false);
    Served& s = served_.emplace_back(Served{base::Fd(pair[1]), {}, done});
    s.thread = std::thread([sock = s.sock.get(), source, info = v.info, done] {
      ServeWindow(sock, source, info);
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
  if (!StillAsListed(*v)) {
    // Its device changed unseen: the next listing is made from what it holds now.
    listing.MarkStale();
    return Refuse(sock, request);
  }
  base::Fd fd = served.Serve(*v);
  if (fd.get() < 0) return Refuse(sock, request);
  HelperRecord record;
  record.kind = HelperKind::kServed;
  record.texts[0] = v->device;
  record.offset = v->offset;
  record.length = v->length;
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

bool StillAsListed(const GrantedVolume& volume, std::chrono::milliseconds limit) {
  // What StillAsListed(fd, ...) reads, read in a child that is waited for until the deadline.
  const ListedIdentity& listed = volume.identity;
  const uint32_t head = listed.alone ? uint32_t{kSignatureHeadBytes} : 512;
  std::vector<DeviceExtent> extents{
      {volume.offset, uint32_t(std::min<uint64_t>(head, std::max<uint64_t>(volume.length, 512)))}};
  const uint32_t ts = listed.table_sector;
  if (ts != 0)
    for (uint64_t at : {uint64_t{0}, uint64_t{ts}, listed.device.size - ts})
      extents.push_back({at, ts});
  DeviceLook look = LookAtDevice(volume.device, -1, extents, limit);
  if (look.status != DeviceLook::Status::kRead || look.identity != listed.device ||
      look.bytes[0].size() < 512)
    return false;
  if (ts != 0 && TableSectorBytes(look.bytes[1], look.bytes[2], look.bytes[3]) != listed.table)
    return false;
  std::optional<BootSector> boot =
      ParseBootSector(reinterpret_cast<const uint8_t*>(look.bytes[0].data()));
  return boot && *boot == listed.boot &&
         !(listed.alone &&
           HoldsOtherSignature(
               std::string_view(look.bytes[0])
                   .substr(0, std::min<uint64_t>(look.bytes[0].size(), volume.length))));
}

std::vector<GrantedVolume> ListGrantedVolumes(const DriveSources& sources, const ProbeWork& probe,
                                              std::chrono::milliseconds probe_limit,
                                              std::chrono::milliseconds look_limit) {
  return ListVolumesToGrant(sources, probe, {probe_limit, look_limit}, nullptr);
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
  // The lock is taken on the authenticated owner before the hello, so that a helper that waits
  // for its hello, or was stopped before it, is already the one helper of its user: a second
  // is refused at once, and no user keeps helpers waiting in numbers.
  base::Fd lock(-1);
  const bool lock_now = options.owner && !options.lock_file.empty();
  if (lock_now && (lock = HoldUserLock(options.lock_file, *options.owner)).get() < 0) {
    SendRecord(sock, {HelperKind::kHello, kHelperProtocolVersion, {}});
    SendRecord(sock, {HelperKind::kBusy, 0, {}});
    return kHelperBusy;
  }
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
  if (!lock_now && !options.lock_file.empty()) {
    lock = HoldUserLock(options.lock_file, sender.uid);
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
      [&listing] { listing.Remake(); }, options.mount_type_fits);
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
