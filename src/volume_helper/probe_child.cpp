#include "volume_helper/probe_child.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/blkzoned.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "base/fd.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/partition_table.h"
#include "platform/volume/volume.h"
#include "volume_helper/abandoned_children.h"

namespace vt::volume {

namespace {

// GCC says so by macros, clang by __has_feature alone.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VT_PROBE_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VT_PROBE_UNDER_SANITIZER 1
#endif
#ifdef VT_PROBE_UNDER_SANITIZER
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

// More answers than a table may hold mean a child that does not follow the rules.
constexpr size_t kMaxAnswers = kMaxPartitions + 1;

void Limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  ::setrlimit(resource, &limit);
}

// The calls the child may make: what reading a device through libblkid and the table reader,
// answering on its socket, and the C library's own memory and signal handling need. Any other
// call fails with EPERM; an ioctl other than the block layer's size and geometry questions fails
// with ENOTTY, so that no command reaches a device's driver; a call of another architecture or
// ABI kills the child.
void AllowOnlyProbing() {
  constexpr uint32_t kAllowed[] = {
      SYS_read,         SYS_pread64,        SYS_readv,        SYS_preadv,      SYS_lseek,
      SYS_fstat,        SYS_newfstatat,     SYS_statx,        SYS_close,       SYS_fcntl,
      SYS_fadvise64,    SYS_sendto,         SYS_sendmsg,      SYS_write,       SYS_mmap,
      SYS_munmap,       SYS_mprotect,       SYS_mremap,       SYS_brk,         SYS_madvise,
      SYS_futex,        SYS_getpid,         SYS_gettid,       SYS_getrandom,   SYS_clock_gettime,
      SYS_rt_sigreturn, SYS_rt_sigprocmask, SYS_rt_sigaction, SYS_sigaltstack, SYS_exit,
      SYS_exit_group,   SYS_getuid,         SYS_geteuid,      SYS_getgid,      SYS_getegid,
      SYS_getgroups,    SYS_capget};
  constexpr uint32_t kAllowedIoctls[] = {BLKGETSIZE64, BLKSSZGET,   BLKPBSZGET,  BLKIOMIN,
                                         BLKIOOPT,     BLKALIGNOFF, BLKGETZONESZ};
  constexpr size_t kCalls = std::size(kAllowed), kIoctls = std::size(kAllowedIoctls);
  constexpr uint32_t kOtherAbi = 0x40000000;  // x32 calls carry this bit
  sock_filter filter[6 + (4 + kIoctls) + 6 + kCalls + 2];
  size_t at = 0;
  filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  filter[at++] = BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kOtherAbi, 0, 1);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  // ioctl: its request, the low half of the second argument, decides.
  filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 3 + kIoctls);
  filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 8);
  for (size_t i = 0; i < kIoctls; ++i)
    filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAllowedIoctls[i],
                            static_cast<uint8_t>(kIoctls - i), 0);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOTTY);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  // prctl: only to ask whether no_new_privs holds.
  filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_prctl, 0, 4);
  filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args));
  filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_GET_NO_NEW_PRIVS, 0, 1);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
  for (size_t i = 0; i < kCalls; ++i)
    filter[at++] =
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAllowed[i], static_cast<uint8_t>(kCalls - i), 0);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
  filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  sock_fprog program{static_cast<unsigned short>(at), filter};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) ::_exit(124);
}

// In the child: the device as standard input, the answer as standard output, nothing else
// open, and no privilege left. Ends the child when any step fails.
void BecomeUnprivileged(int device, int answer) {
  if (::dup2(device, STDIN_FILENO) < 0 || ::dup2(answer, STDOUT_FILENO) < 0) ::_exit(120);
  ::close_range(STDERR_FILENO, ~0U, 0);
  if (::open("/dev/null", O_WRONLY) != STDERR_FILENO) ::_exit(121);
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kProbeGid, kProbeGid, kProbeGid) != 0 ||
      ::setresuid(kProbeUid, kProbeUid, kProbeUid) != 0 || ::getuid() != kProbeUid ||
      ::geteuid() != kProbeUid || ::setuid(0) == 0)
    ::_exit(122);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(123);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // A sanitizer's shadow memory alone is address space far beyond any such limit.
  if (!kUnderSanitizer) Limit(RLIMIT_AS, rlim_t{1} << 30);
  Limit(RLIMIT_FSIZE, 0);
  Limit(RLIMIT_NOFILE, 32);
  Limit(RLIMIT_NPROC, 0);
  Limit(RLIMIT_CORE, 0);
  AllowOnlyProbing();
}

// The answer's records until kListEnd; none when the child breaks a rule or the time runs out.
std::optional<std::vector<ProbedVolume>> ReadAnswer(int sock, const ProbeRequest& request,
                                                    std::chrono::steady_clock::time_point end) {
  std::vector<ProbedVolume> found;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{sock, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    HelperRecord r;
    base::Fd stray(-1);
    if (ReceiveRecord(sock, r, stray) != ReceiveStatus::kRecord) return std::nullopt;
    if (r.kind == HelperKind::kListEnd) return found;
    if (r.kind != HelperKind::kVolume || found.size() >= kMaxAnswers || r.number > kMaxPartitions ||
        r.length == 0 || r.offset > request.size || r.length > request.size - r.offset)
      return std::nullopt;
    found.push_back({r.number, r.offset, r.length, r.texts[1], r.texts[2]});
  }
}

// Every entry of a table is named, with no file system when none is found, so that the parent
// can tell entries that overlap.
void SendFound(int answer, uint32_t number, const Volume& window, bool without_file_system) {
  std::optional<FileSystemInfo> fs = ProbeFileSystem(window);
  if (!fs && !without_file_system) return;
  if (!fs) fs.emplace();
  HelperRecord r;
  r.kind = HelperKind::kVolume;
  r.number = number;
  r.offset = window.Offset();
  r.length = window.Length();
  r.texts[1] = fs->name;
  r.texts[2] = fs->label.size() <= kMaxRecordText ? fs->label : std::string();
  SendRecord(answer, r);
}

}  // namespace

void ProbeDevice(const ProbeRequest& request, int answer) {
  std::unique_ptr<Volume> device =
      Volume::FromDescriptor(base::Fd(::fcntl(request.device, F_DUPFD_CLOEXEC, 0)), "device");
  if (!device) return;
  if (!request.read_table) {
    SendFound(answer, 0, *device, false);
  } else {
    DriveLayout layout = ReadDriveLayout(*device, request.sector_size);
    for (const PartitionEntry& p : layout.partitions) {
      if (p.number == 0) continue;
      std::unique_ptr<Volume> window = Volume::FromDescriptor(
          base::Fd(::fcntl(request.device, F_DUPFD_CLOEXEC, 0)), "device", p.offset, p.length);
      uint32_t number = layout.style == TableStyle::kWholeDisk ? 0 : p.number;
      if (window) SendFound(answer, number, *window, true);
    }
  }
  SendRecord(answer, {HelperKind::kListEnd, 0, {}});
}

std::optional<std::vector<ProbedVolume>> ProbeInChild(const ProbeRequest& request,
                                                      const ProbeWork& work,
                                                      std::chrono::milliseconds limit) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  base::Fd ours(pair[0]), theirs(pair[1]);
  auto end = std::chrono::steady_clock::now() + limit;
  pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // The child keeps its own time, so that a parent stopped meanwhile leaves no child holding
    // the device past its limit.
    ::alarm(static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(limit).count()) + 1);
    BecomeUnprivileged(request.device, theirs.get());
    ProbeRequest in_child = request;
    in_child.device = STDIN_FILENO;
    work(in_child, STDOUT_FILENO);
    ::_exit(0);
  }
  theirs.Close();
  std::optional<std::vector<ProbedVolume>> found = ReadAnswer(ours.get(), request, end);
  // A child that ran out of time may sleep in a read of a device that stopped answering, where
  // it can neither be killed nor waited for.
  if (found) {
    ::kill(child, SIGKILL);
    Finish(child, "");
  } else {
    Abandon(child, "");
  }
  return found;
}

bool IsGivenFileSystem(const std::string& name) {
  return name == "NTFS" || name == "FAT" || name == "FAT12" || name == "FAT16" || name == "FAT32";
}

}  // namespace vt::volume
