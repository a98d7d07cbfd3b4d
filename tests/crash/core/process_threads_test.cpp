#include "crash/core/process_threads.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "crash/core/elf_symbols.h"
#include "crash/core/memory_image.h"
#include "crash/core/stack_symbols.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

TEST(ProcessThreads, ListsThisThreadAndReadsItsStack) {
  ProcessThreads threads;
  const uint32_t self = CurrentThreadId();
  bool found = false;
  for (const ThreadInfo& t : threads.Threads()) found = found || t.id == self;
  EXPECT_TRUE(found);
  EXPECT_TRUE(threads.CanRead(self));
  EXPECT_EQ(threads.MainThreadId(), uint32_t(getpid()));
  int local = 0x5a5a5a5a;
  const std::string bytes = threads.ReadStack(reinterpret_cast<uint64_t>(&local), 320);
  ASSERT_EQ(bytes.size(), 320u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x5a\x5a\x5a\x5a", 4));
  EXPECT_EQ(threads.ReadStack(0, 16), "");
}

TEST(ProcessThreads, DisassemblesTheFunctionOfALocation) {
  ProcessThreads threads;
  const auto location = reinterpret_cast<uint64_t>(&getpid);
  const std::string listing = threads.Disassembly(location, location, 0);
  EXPECT_NE(listing.find("ret"), std::string::npos) << listing;
}

// A fault in a function its library does not export: the walk knows no function there, and the
// listing starts at the nearest symbol of the library's own tables, or, where those are stripped,
// at the fault address named by its offset in the library (and not called an entry point).
TEST(ProcessThreads, DisassemblesCodeALibraryDoesNotExport) {
  struct Case {
    const char* library;
    std::string title;  // the listing's first line; "+" stands for the offset
    bool entry_known;
  };
  const Case cases[] = {
      {VT_HIDDEN_SAMPLE, "public hidden_sum_of_squares", true},
      {VT_HIDDEN_STRIPPED, "public +", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    void* library = dlopen(c.library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto where = reinterpret_cast<void* (*)()>(dlsym(library, "hidden_function_address"));
    ASSERT_NE(where, nullptr);
    const auto function = reinterpret_cast<uint64_t>(where());
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(function), &info), 0);
    const uint64_t fault = function;  // an instruction's start in every build
    const std::string listing = ProcessThreads().Disassembly(0, fault, 0);
    const std::string first = listing.substr(0, listing.find("\r\n"));
    if (c.title == "public +") {
      const std::string file = std::filesystem::path(c.library).filename();
      std::ostringstream offset;
      offset << std::hex << fault - reinterpret_cast<uint64_t>(info.dli_fbase);
      EXPECT_EQ(first, "public +$" + offset.str() + " in " + file);
    } else {
      EXPECT_EQ(first, c.title);
    }
    // The fault's line is marked: the instruction that holds the fault address.
    EXPECT_NE(listing.find(" > "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("; function entry point") != std::string::npos, c.entry_known)
        << listing;
    dlclose(library);
  }
}

// The tables are read from the file with every offset checked: a cut or damaged file names
// nothing it does not hold, and never reads past its end.
TEST(ProcessThreads, ASymbolTableIsReadWithoutTrustingTheFile) {
  std::ifstream in(VT_HIDDEN_SAMPLE, std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(whole.size(), 64u);
  std::string name;
  uint64_t start = 0, size = 0;
  ASSERT_TRUE(NearestSymbolInElf(whole, 0x100000, name, start, size));
  for (size_t cut : {size_t(0), size_t(10), size_t(64), whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    name.clear();
    if (NearestSymbolInElf(whole.substr(0, cut), 0x100000, name, start, size)) {
      EXPECT_FALSE(name.empty());
    }
  }
  std::string damaged = whole;
  const uint64_t far = ~uint64_t(0) - 8;
  std::memcpy(damaged.data() + offsetof(Elf64_Ehdr, e_shoff), &far, sizeof far);
  EXPECT_FALSE(NearestSymbolInElf(damaged, 0x100000, name, start, size));
}

// What lies at a loaded object's path may no longer be a file: a FIFO (which would hold a
// blocking open until a writer came) or a folder names nothing, and the lookup returns at once.
TEST(ProcessThreads, ASymbolLookupReadsOnlyARegularFile) {
  vt::test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder"));
  std::filesystem::copy_file(VT_HIDDEN_SAMPLE, dir.Path("library.so"));
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"fifo", false}, {"folder", false}, {"library.so", true}};
  for (const auto& c : cases) {
    std::string name;
    uint64_t start = 0, size = 0;
    EXPECT_EQ(NearestSymbolInElfFile(dir.Path(c.name).c_str(), 0x100000, name, start, size),
              c.found)
        << c.name;
  }
}

// The nearest function symbol agrees with readelf's reading of this test program's own tables
// (.symtab and .dynsym), at, just inside and at the end of functions spread over the program.
TEST(ProcessThreads, TheNearestSymbolIsTheOneReadelfReads) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::map<uint64_t, std::set<std::string>> functions;  // start: the names there
  FILE* pipe = popen(("readelf -sW '" + self + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  static const std::regex kLine(
      R"(^\s*\d+: ([0-9a-f]+)\s+\S+\s+(FUNC|IFUNC)\s+\S+\s+\S+\s+(\S+)\s+([^@\s]+).*$)");
  char line[4096];
  std::cmatch m;
  while (std::fgets(line, sizeof line, pipe)) {
    line[std::strcspn(line, "\n")] = '\0';
    if (!std::regex_match(line, m, kLine) || m[3] == "UND") continue;
    if (const uint64_t start = std::stoull(m[1], nullptr, 16)) functions[start].insert(m[4]);
  }
  pclose(pipe);
  ASSERT_GT(functions.size(), 1000u);
  std::ifstream in(self, std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t step = functions.size() / 200;
  size_t index = 0;
  for (auto it = functions.begin(); std::next(it) != functions.end(); ++it) {
    if (index++ % step != 0) continue;
    for (uint64_t address : {it->first, it->first + 1, std::next(it)->first - 1}) {
      const auto expected = std::prev(functions.upper_bound(address));
      std::string name;
      uint64_t start = 0, size = 0;
      ASSERT_TRUE(NearestSymbolInElf(whole, address, name, start, size)) << std::hex << address;
      EXPECT_EQ(start, expected->first) << std::hex << address;
      EXPECT_TRUE(expected->second.contains(name)) << name << " at " << std::hex << address;
    }
  }
}

// Threads parked in the C library (which keeps no frame pointer) under known functions of this
// program, with return addresses that earlier calls left in the stack: below the live frames, and
// in the uninitialised room of a live frame between two frames of the chain; and one started
// through a wrapper, waiting in a library call reached through a pointer. Each thread's walk
// holds its own functions of this program, frame for frame, and nothing of earlier calls or of
// another thread; gdb, where the machine has it, sees the same frames.
struct Parking {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  std::atomic<uint32_t> parked{0};
  // What a thread waits on through a pointer to the C library's own call.
  pthread_mutex_t plain_lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t plain_changed = PTHREAD_COND_INITIALIZER;
  bool plain_released = false;
  // What a reader waits on for messages; its other end is shut down to release it.
  int sockets[2] = {-1, -1};
};

__attribute__((noinline)) void ParkHere(Parking& p) {
  std::unique_lock hold(p.lock);
  p.parked.fetch_add(1);
  p.changed.wait(hold, [&] { return p.released; });
  asm volatile("");
}
__attribute__((noinline)) void CallsParkHere(Parking& p) {
  ParkHere(p);
  asm volatile("");
}
__attribute__((noinline)) void LeavesAStaleFrame(int depth) {
  volatile char room[256] = {};
  if (depth > 0) LeavesAStaleFrame(depth - 1);
  asm volatile("" ::"r"(room));
}
__attribute__((noinline)) void OuterOfParking(Parking& p) {
  LeavesAStaleFrame(3);  // its frames stay in the stack below, stale
  CallsParkHere(p);
  asm volatile("");
}
// Small frames, so that its return addresses stay where the next call's room lies.
__attribute__((noinline)) void LeavesResidue(int depth) {
  if (depth > 0) LeavesResidue(depth - 1);
  asm volatile("");
}
__attribute__((noinline)) void ParksWithRoom(Parking& p) {
  char room[512];  // never written: it keeps what LeavesResidue left there
  asm volatile("" ::"r"(room) : "memory");
  ParkHere(p);
  asm volatile("");
}
__attribute__((noinline)) void OuterOfResidue(Parking& p) {
  LeavesResidue(24);
  ParksWithRoom(p);
  asm volatile("");
}

// A thread that waits in a library call it reaches through a pointer, started the way the
// program starts its threads: a wrapper that registers it with its own frame as the thread's
// start (leaving what its own calls left in the stack) and runs the routine through a
// std::function. The call is one the sanitizers do not wrap, so that the stack is the C
// library's in every build.
int (*volatile g_wait_through)(pthread_cond_t*, pthread_mutex_t*) = &pthread_cond_wait;
__attribute__((noinline)) void WaitsThroughAPointer(Parking& p) {
  pthread_mutex_lock(&p.plain_lock);
  p.parked.fetch_add(1);
  while (!p.plain_released) g_wait_through(&p.plain_changed, &p.plain_lock);
  pthread_mutex_unlock(&p.plain_lock);
  asm volatile("");
}
__attribute__((noinline)) void OuterOfWaiting(Parking& p) {
  WaitsThroughAPointer(p);
  asm volatile("");
}
__attribute__((noinline)) void WrapsLikeTheProgram(const std::function<void()>& routine) {
  ThreadNameUpdate update;
  update.name = u"qa reader";
  update.stack_start = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  SetThreadNameEntry(CurrentThreadId(), update);
  (void)ThreadDisplayName(CurrentThreadId(), true);
  routine();
  SetThreadNameEntry(CurrentThreadId(), {});
  asm volatile("");
}

// The C library's side of a thread start keeps no frame pointer, and what lies in its frame
// beyond the wrapper's start is no call of the thread: here, return addresses that an earlier
// call through a pointer left, which could have called anything.
__attribute__((noinline)) uint64_t ItsReturnAddress() {
  return reinterpret_cast<uint64_t>(__builtin_return_address(0));
}
uint64_t (*volatile g_its_return_address)() = &ItsReturnAddress;
__attribute__((noinline)) uint64_t CallsThroughAPointer() {
  const uint64_t address = g_its_return_address();
  asm volatile("");
  return address;
}
__attribute__((noinline, optimize("omit-frame-pointer"))) void* StartsLikeTheCLibrary(
    void* routine) {
  volatile uint64_t left[4];
  for (volatile uint64_t& word : left) word = CallsThroughAPointer();
  WrapsLikeTheProgram(*static_cast<const std::function<void()>*>(routine));
  asm volatile("" ::"r"(left) : "memory");
  return nullptr;
}

// A reader like the program's reader of its browser helper: a large buffer that is never
// written keeps what the thread's set-up left in the stack, and the wait is in the C library's
// recvmsg, whose own frame keeps no frame pointer.
__attribute__((noinline)) void ReadsLikeTheHelperView(Parking& p) {
  char buffer[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  p.parked.fetch_add(1);
  for (;;) {
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(p.sockets[0], &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  asm volatile("" ::"r"(buffer) : "memory");
}
__attribute__((noinline)) void OuterOfReading(Parking& p) {
  ReadsLikeTheHelperView(p);
  asm volatile("");
}

struct ParkedCase {
  void (*outer)(Parking&);
  std::vector<std::string> functions;  // of those above, innermost first
  bool wrapped = false;                // started through StartsLikeTheCLibrary, without std::thread
};
const ParkedCase kParkedCases[] = {
    {OuterOfParking, {"ParkHere", "CallsParkHere", "OuterOfParking"}},
    {OuterOfResidue, {"ParkHere", "ParksWithRoom", "OuterOfResidue"}},
    {OuterOfWaiting,
     {"WaitsThroughAPointer", "OuterOfWaiting", "WrapsLikeTheProgram", "StartsLikeTheCLibrary"},
     true},
    {OuterOfReading,
     {"ReadsLikeTheHelperView", "OuterOfReading", "WrapsLikeTheProgram", "StartsLikeTheCLibrary"},
     true},
};

bool Sleeping(uint32_t id) {
  std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

// The functions of this test that a stack may show, by the names the symbol data gives them;
// empty for any other (the thread's start, and what a build without inlining adds around it).
std::string KnownName(const std::string& function) {
  static const char* const known[] = {"ParkHere",
                                      "CallsParkHere",
                                      "LeavesAStaleFrame",
                                      "OuterOfParking",
                                      "LeavesResidue",
                                      "ParksWithRoom",
                                      "OuterOfResidue",
                                      "WaitsThroughAPointer",
                                      "OuterOfWaiting",
                                      "WrapsLikeTheProgram",
                                      "CallsThroughAPointer",
                                      "StartsLikeTheCLibrary",
                                      "ReadsLikeTheHelperView",
                                      "OuterOfReading",
                                      "ParkedThreads::SetUp"};
  for (const char* name : known)
    if (function.starts_with(std::string("vt::crash::(anonymous namespace)::") + name + "("))
      return name;
  return {};
}

std::string ProgramFileName() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
}

// The functions of this program that hold `addresses`, in order.
std::vector<std::string> ProgramFunctions(const std::vector<uint64_t>& addresses) {
  const ProcessImage image;
  const ProcessSymbols symbols;
  const std::string program = ProgramFileName();
  std::vector<std::string> names;
  for (uint64_t address : addresses) {
    ImageModule module;
    AddressSymbol symbol;
    if (image.ModuleOf(address, &module) && module.fileName == program &&
        symbols.Describe(address, &symbol))
      names.push_back(symbol.function);
  }
  return names;
}

// gdb's frames of each thread of this process: the address each frame is at (for a caller, the
// call's last byte, inside the caller). Empty when gdb is missing or cannot attach.
std::map<uint32_t, std::vector<uint64_t>> GdbFrames() {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
  const std::string command =
      "DEBUGINFOD_URLS= gdb -nx -batch -iex 'set debuginfod enabled off' -p " +
      std::to_string(getpid()) + " -ex 'thread apply all bt' 2>/dev/null";
  std::map<uint32_t, std::vector<uint64_t>> frames;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return frames;
  const std::regex thread_line(R"(^Thread \d+ \(.*\(LWP (\d+)\))");
  const std::regex frame_line(R"(^#(\d+) +0x([0-9a-f]+) in )");
  uint32_t thread = 0;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::cmatch match;
    if (std::regex_search(buffer, match, thread_line)) {
      thread = uint32_t(std::stoul(match[1]));
    } else if (thread && std::regex_search(buffer, match, frame_line)) {
      const uint64_t pc = std::stoull(match[2], nullptr, 16);
      frames[thread].push_back(match[1] == "0" ? pc : pc - 1);
    }
  }
  pclose(out);
  return frames;
}

bool HaveGdb() {
  return std::system("command -v gdb >/dev/null 2>&1") == 0;
}

class ParkedThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, parking_.sockets), 0);
    ids_.resize(std::size(kParkedCases));
    routines_.resize(std::size(kParkedCases));
    for (size_t i = 0; i < ids_.size(); ++i) start_ = Start(i);
    while (parking_.parked.load() < ids_.size()) std::this_thread::yield();
    for (uint32_t id : ids_)
      while (!Sleeping(id)) std::this_thread::yield();
  }
  void TearDown() override {
    {
      std::lock_guard hold(parking_.lock);
      parking_.released = true;
    }
    parking_.changed.notify_all();
    pthread_mutex_lock(&parking_.plain_lock);
    parking_.plain_released = true;
    pthread_cond_broadcast(&parking_.plain_changed);
    pthread_mutex_unlock(&parking_.plain_lock);
    shutdown(parking_.sockets[1], SHUT_RDWR);
    for (std::thread& t : threads_) t.join();
    for (pthread_t t : plain_threads_) pthread_join(t, nullptr);
    for (int fd : parking_.sockets) close(fd);
  }
  // Starts the i-th thread; answers where it was started from, as the thread wrapper does.
  __attribute__((noinline)) uint64_t Start(size_t i) {
    routines_[i] = [this, i] {
      ids_[i] = CurrentThreadId();
      kParkedCases[i].outer(parking_);
    };
    if (kParkedCases[i].wrapped) {
      pthread_t thread;
      EXPECT_EQ(pthread_create(&thread, nullptr, StartsLikeTheCLibrary, &routines_[i]), 0);
      plain_threads_.push_back(thread);
    } else {
      threads_.emplace_back(routines_[i]);
    }
    return reinterpret_cast<uint64_t>(__builtin_return_address(0));
  }
  // The report's stack of the i-th thread: its functions of this program, innermost first.
  std::vector<std::string> Walked(size_t i, uint64_t creation_address = 0) {
    ProcessThreads source;
    const std::atomic<uint8_t> cancel{0};
    StackRequest request;
    request.thread_id = ids_[i];
    request.creation_address = creation_address;
    for (const ThreadInfo& info : source.Threads())
      if (info.id == ids_[i]) request.stack_start = info.stack_start;
    const StackResult result = source.Walk(request, cancel);
    std::vector<std::string> names;
    for (const StackItem& item : result.items)
      if (item.module == ProgramFileName()) names.push_back(item.function);
    return names;
  }

  Parking parking_;
  uint64_t start_ = 0;
  std::vector<uint32_t> ids_;
  std::vector<std::function<void()>> routines_;
  std::vector<std::thread> threads_;
  std::vector<pthread_t> plain_threads_;
};

std::vector<std::string> KnownNames(const std::vector<std::string>& functions) {
  std::vector<std::string> names;
  for (const std::string& function : functions)
    if (!KnownName(function).empty()) names.push_back(KnownName(function));
  return names;
}

TEST_F(ParkedThreads, EachStackHoldsItsCallersAndNothingElseOfThisProgram) {
  for (size_t i = 0; i < ids_.size(); ++i)
    EXPECT_EQ(KnownNames(Walked(i)), kParkedCases[i].functions) << "thread " << i;
}

TEST_F(ParkedThreads, AStackEndsWhereItsThreadWasStarted) {
  for (size_t i = 0; i < ids_.size(); ++i) {
    std::vector<std::string> expected = kParkedCases[i].functions;
    expected.push_back("ParkedThreads::SetUp");
    const std::vector<std::string> walked = Walked(i, start_);
    EXPECT_EQ(KnownNames(walked), expected) << "thread " << i;
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(KnownName(walked.back()), "ParkedThreads::SetUp") << "thread " << i;
  }
}

TEST_F(ParkedThreads, EachStackHoldsTheFramesGdbSees) {
  if (!HaveGdb()) GTEST_SKIP() << "no gdb on this machine";
  const std::map<uint32_t, std::vector<uint64_t>> frames = GdbFrames();
  if (frames.empty()) GTEST_SKIP() << "gdb cannot attach to this process";
  for (size_t i = 0; i < ids_.size(); ++i) {
    ASSERT_TRUE(frames.count(ids_[i])) << "gdb did not list thread " << i;
    EXPECT_EQ(Walked(i), ProgramFunctions(frames.at(ids_[i]))) << "thread " << i;
  }
}

}  // namespace
}  // namespace vt::crash
