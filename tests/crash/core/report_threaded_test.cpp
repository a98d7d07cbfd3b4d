#include <gtest/gtest.h>
#include <ucontext.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "crash/core/plugin_lists.h"
#include "crash/core/process_threads.h"
#include "crash/core/qe_exception.h"
#include "crash/core/thread_names.h"
#include "fake_system_facts.h"
#include "fake_thread_source.h"

namespace vt::crash {
namespace {

// Threads that name themselves and wait until told to end.
class NamedThreads {
 public:
  explicit NamedThreads(std::vector<std::u16string> names) {
    for (auto& name : names)
      threads_.emplace_back([this, name] {
        NameThread(CurrentThreadId(), name);
        std::unique_lock hold(lock_);
        ++ready_;
        changed_.notify_all();
        changed_.wait(hold, [this] { return done_; });
      });
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return ready_ == int(threads_.size()); });
  }
  ~NamedThreads() {
    {
      std::lock_guard hold(lock_);
      done_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int ready_ = 0;
  bool done_ = false;
  std::vector<std::thread> threads_;
};

CpuContext ContextHere() {
  ucontext_t uc{};
  getcontext(&uc);
  const auto& g = uc.uc_mcontext.gregs;
  CpuContext c;
  c.rax = uint64_t(g[REG_RAX]);
  c.rbx = uint64_t(g[REG_RBX]);
  c.rcx = uint64_t(g[REG_RCX]);
  c.rdx = uint64_t(g[REG_RDX]);
  c.rsi = uint64_t(g[REG_RSI]);
  c.rdi = uint64_t(g[REG_RDI]);
  c.rbp = uint64_t(g[REG_RBP]);
  c.rsp = uint64_t(g[REG_RSP]);
  c.rip = uint64_t(g[REG_RIP]);
  return c;
}

[[gnu::noinline]] void FailToOpenIndex() { throw std::runtime_error("Cannot open the index!"); }

TEST(ReportThreaded, DescribesThisProcessWithItsNamedThreads) {
  NamedThreads named({u"indexer", u"watcher"});
  const auto facts = sys::MakeLinuxSystemFacts();
  const std::vector<ReportPlugin> plugins = StandardReportPlugins();
  ProcessThreads threads;
  ExceptionCreation creation;
  try {
    FailToOpenIndex();
  } catch (...) {
    creation.object = DescribeException(std::current_exception());
    creation.context = ContextHere();
    creation.address = creation.context->rip;
  }
  const auto e = TIQEException::Create(creation, {facts.get(), &threads, &plugins});
  const std::string text = e->QueryBugReport();
  std::ofstream(::testing::TempDir() + "live_report.txt", std::ios::binary) << text;
  for (const char* part :
       {"\r\nexception class    : std::runtime_error\r\n",
        "\r\nexception message  : Cannot open the index.\r\n", "\r\n\r\nindexer ($",
        "\r\n\r\nwatcher ($", "\r\n\r\nmodules:\r\n", "\r\n\r\nprocesses:\r\n",
        "\r\n\r\ncpu registers:\r\nrax = ", "\r\n\r\nstack dump:\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("will be calculated soon"), std::string::npos);
}

TEST(ReportThreaded, GivesEveryReaderTheCompleteReport) {
  testing::FakeSystemFacts facts;
  testing::FakeThreadSource threads;
  threads.threads = {testing::Info(1)};
  const std::vector<ReportPlugin> plugins;
  ExceptionCreation creation;
  creation.thread_id = 1;
  const auto e = TIQEException::Create(creation, {&facts, &threads, &plugins});
  std::vector<std::string> texts(4);
  std::vector<std::thread> readers;
  for (auto& text : texts) readers.emplace_back([&] { text = e->QueryBugReport(); });
  for (auto& r : readers) r.join();
  for (const auto& text : texts) {
    EXPECT_EQ(text, texts[0]);
    EXPECT_EQ(text.find("will be calculated soon"), std::string::npos);
  }
}

}  // namespace
}  // namespace vt::crash
