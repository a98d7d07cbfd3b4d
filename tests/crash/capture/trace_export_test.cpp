/*
 * Tests the trace export at two levels: the bare write into shared memory, and qelTraceProcess,
 * which builds a report and sends it to the memory for a limit above zero, otherwise to the
 * clipboard. Hooks replace the report, the clipboard or the memory's name, and SIGUSR2 reaches the
 * same export through a waiting trace thread. The memory starts out filled with 0xaa, which shows
 * exactly which bytes a write touched. Hooks and signal handling outlast a single test, so each
 * test that sets them takes them away again.
 */
#include "crash/capture/trace_export.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/dispatcher.h"
#include "base/fd.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/thread_names.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

namespace vt::crash {
namespace {

// A real shared-memory object, filled with 0xaa, with a name of this test's own.
class SharedMemory {
 public:
  // The process id keeps test runs side by side apart, the counter keeps objects of one run apart,
  // and O_EXCL makes a name that is already taken fail instead of sharing its memory.
  explicit SharedMemory(size_t size)
      : name_("/vt_trace_test_" + std::to_string(getpid()) + "_" + std::to_string(++count_)),
        size_(size) {
    base::Fd fd(shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    EXPECT_GE(fd.get(), 0);
    EXPECT_EQ(ftruncate(fd.get(), off_t(size)), 0);
    Fill(fd.get());
  }
  ~SharedMemory() { shm_unlink(name_.c_str()); }
  const std::string& name() const { return name_; }

  // Opens the object anew by name, so it sees what another thread or the export has written since.
  std::string Bytes() const {
    base::Fd fd(shm_open(name_.c_str(), O_RDONLY | O_CLOEXEC, 0));
    std::string bytes(size_, '?');
    EXPECT_EQ(pread(fd.get(), bytes.data(), size_, 0), ssize_t(size_));
    return bytes;
  }
  // Giving a file to another user needs root, so the caller checks geteuid() first.
  void GiveTo(uid_t owner) const {
    base::Fd fd(shm_open(name_.c_str(), O_RDWR | O_CLOEXEC, 0));
    ASSERT_EQ(fchown(fd.get(), owner, owner), 0);
  }

 private:
  void Fill(int fd) const {
    const std::string filler(size_, '\xaa');
    EXPECT_EQ(pwrite(fd, filler.data(), size_, 0), ssize_t(size_));
  }
  static inline int count_ = 0;
  std::string name_;
  size_t size_;
};

// `written` must not be longer than `size`, or the subtraction wraps around.
std::string Expected(std::string written, size_t size) {
  return written + std::string(size - written.size(), '\xaa');
}

TEST(TraceExport, WritesAtMostTheLimitAndTheMemoryWithTheZeroAndZeroFillsTheRest) {
  struct Case {
    std::string text;
    int64_t limit;
    std::string written;  // the bytes at the start; the rest of the 16 stay as they were
  };
  // The limit counts the closing zero: "12345678" with limit 8 keeps seven characters. "abc" with
  // limit 8 gets five zeros, and bytes 8 to 15 stay 0xaa. With limit 1000 the 16 bytes of memory
  // decide: 15 characters and the zero.
  const Case cases[] = {
      {"report", 1, std::string(1, '\0')},
      {"12345678", 8, std::string("1234567") + '\0'},
      {"1234567", 8, std::string("1234567") + '\0'},
      {"abc", 8, std::string("abc") + std::string(5, '\0')},
      {"a longer report than the memory holds", 1000, std::string("a longer report") + '\0'},
      {"sixteen bytes!!!", 16, std::string("sixteen bytes!!") + '\0'},
  };
  for (const Case& c : cases) {
    SharedMemory memory(16);
    EXPECT_TRUE(WriteTraceToSharedMemory(memory.name(), c.text, c.limit)) << c.text;
    EXPECT_EQ(memory.Bytes(), Expected(c.written, 16)) << c.text << " " << c.limit;
  }
}

TEST(TraceExport, LeavesTheMemoryAloneWhenThereIsNothingToWriteOrNoRightPlace) {
  SharedMemory memory(16);
  const std::string untouched = memory.Bytes();
  EXPECT_FALSE(WriteTraceToSharedMemory(memory.name(), "", 8));
  EXPECT_FALSE(WriteTraceToSharedMemory(memory.name(), "report", 0));
  EXPECT_FALSE(WriteTraceToSharedMemory(memory.name(), "report", -1));
  EXPECT_FALSE(WriteTraceToSharedMemory(memory.name() + "_missing", "report", 8));
  EXPECT_EQ(memory.Bytes(), untouched);

  // This object exists but has no room even for the closing zero.
  SharedMemory empty(0);
  EXPECT_FALSE(WriteTraceToSharedMemory(empty.name(), "report", 8));
  if (geteuid() == 0) {
    // Another user's memory would hand them this process's state.
    memory.GiveTo(65534);
    EXPECT_FALSE(WriteTraceToSharedMemory(memory.name(), "report", 8));
    EXPECT_EQ(memory.Bytes(), untouched);
  }
}

// The hooks capture the fixture, so TearDown must remove them before it is destroyed.
// `report_thread` is atomic because the signal test has the report built on another thread.
class TraceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    TraceExportHooks hooks;
    hooks.build_report = [this] {
      report_thread = CurrentThreadId();
      report_thread_name = ThreadDisplayName(report_thread, true);
      return report;
    };
    hooks.to_clipboard = [this](const std::string& text) { clipboard.push_back(text); };
    hooks.map_name = memory.name();
    SetTraceExportHooks(hooks);
  }
  void TearDown() override { SetTraceExportHooks({}); }

  SharedMemory memory{16};
  std::string report = "fixed report";
  std::vector<std::string> clipboard;
  std::atomic<uint32_t> report_thread{0};
  std::u16string report_thread_name;
};

TEST_F(TraceProcess, WritesTheReportIntoTheMemoryOrOntoTheClipboard) {
  const uint32_t self = CurrentThreadId();
  NameThread(self, u"tester");
  // Limit 6 leaves five characters, "fixed", and the zero; the other ten bytes keep their filler.
  EXPECT_EQ(qelTraceProcess(6), 0u);
  EXPECT_EQ(memory.Bytes(), Expected(std::string("fixed") + '\0', 16));
  EXPECT_TRUE(clipboard.empty());
  // Only the title, 30 characters long, is compared; the display name may go on after it.
  EXPECT_EQ(report_thread_name.substr(0, 30), u"qelExcept - TraceProcessThread");
  const std::optional<ThreadNameEntry> after = FindThreadNameEntry(self);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->name, u"tester");  // its own name comes back

  for (int32_t limit : {0, -5}) EXPECT_EQ(qelTraceProcess(limit), 0u);
  EXPECT_EQ(clipboard, (std::vector<std::string>{"fixed report", "fixed report"}));

  // An empty report goes nowhere: the memory keeps its bytes and the clipboard gets no third
  // entry.
  report.clear();
  const std::string before = memory.Bytes();
  qelTraceProcess(8);
  qelTraceProcess(0);
  EXPECT_EQ(memory.Bytes(), before);
  EXPECT_EQ(clipboard.size(), 2u);
}

TEST_F(TraceProcess, EntryIsExportedByName) {
  // dlsym sees only dynamic symbols, so this fails if the entry is linked in but not exported.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "qelTraceProcess"), reinterpret_cast<void*>(&qelTraceProcess));
}

// The answer to a signal comes from another thread at no fixed time, so this polls for up to 3000
// times 10 ms, about 30 seconds, and returns early on a match.
bool WaitForBytes(const SharedMemory& memory, const std::string& bytes) {
  for (int i = 0; i < 3000 && memory.Bytes() != bytes; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return memory.Bytes() == bytes;
}

TEST_F(TraceProcess, SignalAsksTheTraceThreadForATraceThreaded) {
  ASSERT_TRUE(InstallTraceRequest());
  union sigval value;
  // The value sent along with the signal is the limit: 4 gives "fix" and the zero.
  value.sival_int = 4;
  ASSERT_EQ(sigqueue(getpid(), SIGUSR2, value), 0);
  EXPECT_TRUE(WaitForBytes(memory, Expected(std::string("fix") + '\0', 16)));
  EXPECT_NE(report_thread, CurrentThreadId());

  // A plain kill has no limit: the memory's size is the limit.
  ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
  // Twelve characters and four zeros make up the 16 bytes, so no filler is left.
  EXPECT_TRUE(WaitForBytes(memory, std::string("fixed report") + std::string(4, '\0')));
  UninstallTraceRequest();
  UninstallTraceRequest();

  // Taken away, the signal is this test's again.
  struct sigaction now {};
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// While it waits for a request, the trace thread is a thread of the process like any other: a
// report made meanwhile lists it.
TEST(TraceRequest, TheWaitingTraceThreadIsListedInAReportThreaded) {
  // Threads that already run are ruled out below, so a match can only be a thread started since.
  const std::vector<uint32_t> before = EnumProcessThreads();
  ASSERT_TRUE(InstallTraceRequest());
  std::optional<ThreadNameEntry> entry;
  // The new thread may be running before its name is entered, hence the repeated look.
  for (int i = 0; i < 3000 && !entry; ++i) {
    for (uint32_t id : EnumProcessThreads()) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      const std::optional<ThreadNameEntry> found = FindThreadNameEntry(id);
      if (found && found->name.starts_with(u"qelExcept - Trace")) entry = found;
    }
    if (!entry) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(entry);
  // Taken while the thread still waits; after the uninstall its id may no longer have a name.
  const std::u16string name = ThreadDisplayName(entry->thread_id, false);
  UninstallTraceRequest();
  EXPECT_EQ(name, entry->name + u" (" + CardToHexStrW(entry->thread_id, 1, u'0') + u")");
}

// A report of a failure leaves the reporter's watchdog out; a trace lists it.
TEST(TraceProcessDefault, WritesThisProcessReportWithTheTraceThreadFirstThreaded) {
  std::mutex m;
  std::condition_variable cv;
  // `named` holds the trace back until the thread has its name, and `done` keeps the thread alive
  // until the report is written; without either, the report could miss it.
  bool named = false, done = false;
  std::thread watchdog([&] {
    NameThread(CurrentThreadId(), u"qelExcept - AntiFreezeThread");
    std::unique_lock hold(m);
    named = true;
    cv.notify_all();
    cv.wait(hold, [&] { return done; });
  });
  {
    std::unique_lock hold(m);
    cv.wait(hold, [&] { return named; });
  }
  SharedMemory memory(1 << 20);
  // No build_report is set, so the default report of this process is written.
  TraceExportHooks hooks;
  hooks.map_name = memory.name();
  SetTraceExportHooks(hooks);
  qelTraceProcess(1 << 20);
  SetTraceExportHooks({});
  const std::string bytes = memory.Bytes();
  // The zeros that fill up the memory are cut off, so a failed check prints only the report.
  const std::string text = bytes.substr(0, bytes.find('\0'));
  for (const std::string part :
       {"date/time          : ", "\r\nprocess id         : $",
        "\r\n\r\nqelExcept - TraceProcessThread ($", "\r\n\r\nqelExcept - AntiFreezeThread ($",
        "\r\n\r\nmodules:\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  {
    std::lock_guard hold(m);
    done = true;
    cv.notify_all();
  }
  watchdog.join();
}

TEST(TraceProcessDefault, LimitZeroPutsTheReportOnTheClipboardAsText) {
  win::HeadlessBackend::Install();
  TraceExportHooks hooks;
  // The UTF-8 bytes stand for U+00E4 and U+1F4CB; the second needs a surrogate pair in the
  // clipboard's UTF-16, so the check covers both lengths of character.
  hooks.build_report = [] { return std::string("report \xc3\xa4 \xf0\x9f\x93\x8b"); };
  SetTraceExportHooks(hooks);
  qelTraceProcess(0);
  base::Dispatcher::Main().ProcessMessages();  // the clipboard is the main thread's
  EXPECT_EQ(win::GetClipboardText(), u"report \u00e4 \U0001f4cb");
  SetTraceExportHooks({});
  win::ShutdownWindowSystem();
}

}  // namespace
}  // namespace vt::crash
