/*
 * Runs whole reports with real concurrency. The first test throws and catches an exception while
 * two named threads spin in functions of their own, builds an exception object from it and
 * searches the finished text for the expected sections and for the spinning functions' addresses.
 * The second lets four threads ask one object for its report at once and expects the same complete
 * text from each. The spinning threads are steered through two process-wide variables, which
 * NamedThreads resets, waits on and finally sets.
 */
#include <gtest/gtest.h>
#include <ucontext.h>

#include <algorithm>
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

// Two threads that name themselves and then spin in a function of their own until told to
// end, so that their stacks are inside those functions when the report walks them.
bool g_release = false;  // read and written with the compiler's atomic built-ins, which
int g_ready = 0;         // stay inline in a build without optimisation

// N is unused in the body; it gives each thread a separate function, so an address found in a
// stack tells which thread it belongs to.
template <int N>
[[gnu::noinline]] void Spin() {
  __atomic_add_fetch(&g_ready, 1, __ATOMIC_SEQ_CST);
  while (!__atomic_load_n(&g_release, __ATOMIC_ACQUIRE)) asm volatile("pause");
}

template <int N>
uint64_t EntryOf() {
  return reinterpret_cast<uint64_t>(&Spin<N>);
}

// Keeps the two threads spinning for its own lifetime. The constructor returns once both have
// entered their functions, and the destructor has to release them before joining, or the joins
// would wait for ever. Since the flags are global, two objects at once would disturb each other.
class NamedThreads {
 public:
  NamedThreads() {
    __atomic_store_n(&g_release, false, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_ready, 0, __ATOMIC_SEQ_CST);
    threads_.emplace_back([this] { Run(u"indexer", &Spin<1>, 0); });
    threads_.emplace_back([this] { Run(u"watcher", &Spin<2>, 1); });
    while (__atomic_load_n(&g_ready, __ATOMIC_ACQUIRE) < 2) std::this_thread::yield();
  }
  ~NamedThreads() {
    __atomic_store_n(&g_release, true, __ATOMIC_RELEASE);
    for (auto& t : threads_) t.join();
  }
  uint32_t Id(int index) const { return ids_[index]; }

 private:
  void Run(const char16_t* name, void (*spin)(), int index) {
    // The id is stored before spin() raises the ready count, so Id() is filled in by the time the
    // constructor returns.
    ids_[index] = CurrentThreadId();
    NameThread(ids_[index], name);
    spin();
  }
  std::atomic<uint32_t> ids_[2] = {};
  std::vector<std::thread> threads_;
};

// The addresses at the start of the lines of a section, up to the next section.
[[maybe_unused]] std::vector<uint64_t> SectionAddresses(const std::string& text, const std::string& title) {
  std::vector<uint64_t> addresses;
  size_t at = text.find("\r\n\r\n" + title);
  if (at == std::string::npos) return addresses;
  // Searching from at + 4 steps over the blank line, and the first break found ends the title, so
  // the title itself is not parsed. The break at end belongs to the next section and stops the
  // loop.
  const size_t end = text.find("\r\n\r\n", at + 4);
  for (at = text.find("\r\n", at + 4); at < end; at = text.find("\r\n", at + 2))
    addresses.push_back(std::strtoull(text.substr(at + 2, 16).c_str(), nullptr, 16));
  return addresses;
}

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
  NamedThreads named;
  const auto facts = sys::MakeLinuxSystemFacts();
  const std::vector<ReportPlugin> plugins = StandardReportPlugins();
  ProcessThreads threads;
  ExceptionCreation creation;
  try {
    FailToOpenIndex();
  } catch (...) {
    // Has to happen inside the handler: outside it std::current_exception() is null.
    creation.object = DescribeException(std::current_exception());
    creation.context = ContextHere();
    creation.address = creation.context->rip;
  }
  const auto e = TIQEException::Create(creation, {facts.get(), &threads, &plugins});
  const std::string text = e->QueryBugReport();
  std::ofstream(::testing::TempDir() + "live_report.txt", std::ios::binary) << text;
  // The message was thrown with an exclamation mark and is reported with a full stop.
  for (const char* part :
       {"\r\nexception class    : std::runtime_error\r\n",
        "\r\nexception message  : Cannot open the index.\r\n", "\r\n\r\nindexer ($",
        "\r\n\r\nwatcher ($", "\r\n\r\nmodules:\r\n", "\r\n\r\nprocesses:\r\n",
        "\r\n\r\ncpu registers:\r\nrax = ", "\r\n\r\nstack dump:\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("will be calculated soon"), std::string::npos);
#if !defined(__SANITIZE_THREAD__)
  const std::pair<std::string, uint64_t> threads_and_functions[] = {
      {"indexer ($", EntryOf<1>()}, {"watcher ($", EntryOf<2>()}};
  // The thread was stopped in its own small loop. Under the thread checker the loop's loads
  // are calls into its run-time, whose frames the walk cannot see past.
  for (const auto& [title, entry] : threads_and_functions) {
    // An address within 64 bytes of the function's entry counts as a match, as the thread is
    // stopped somewhere inside the loop and not at its start.
    const std::vector<uint64_t> addresses = SectionAddresses(text, title);
    EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(),
                            [&](uint64_t a) { return a >= entry && a < entry + 64; }))
        << title << "\n" << text;
  }
#endif
}

TEST(ReportThreaded, GivesEveryReaderTheCompleteReport) {
  test::FakeSystemFacts facts;
  test::FakeThreadSource threads;
  threads.threads = {test::Info(1)};
  const std::vector<ReportPlugin> plugins;
  ExceptionCreation creation;
  creation.thread_id = 1;
  const auto e = TIQEException::Create(creation, {&facts, &threads, &plugins});
  // Sized before the readers start, because each thread keeps a reference to its own string and
  // growing the vector would move them.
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
