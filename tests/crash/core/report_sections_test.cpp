/*
 * Checks how a crash report's sections are planned and then filled in, against a fake thread
 * source with canned names, bytes and stacks. PlanSections yields titled sections in report order,
 * some still holding placeholder text; CompleteSections takes the planned threads and hands
 * finished text back through a callback, stopping early when the abort flag is set. Both steps
 * read the fixture's source and plan, so a test adjusts them before planning. The last three tests
 * check the text and checksum builders by themselves.
 */
#include "crash/core/report_sections.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "fake_thread_source.h"

namespace vt::crash {
namespace {

using test::FakeThreadSource;
using test::Info;

std::vector<std::u16string> Titles(const PlannedSections& planned) {
  std::vector<std::u16string> titles;
  for (const auto& s : planned.sections) titles.push_back(s.first);
  return titles;
}

// Four threads, of which 5 has crashed at a known address. Thread 7's name of a lone dash marks it
// as hidden, and thread 8 is suspended with a lowered priority, so its title gets both suffixes.
struct Sections : ::testing::Test {
  Sections() {
    source.threads = {Info(1), Info(5), Info(7), Info(8)};
    source.names = {{1, u"main"}, {5, u"worker"}, {7, u"-"}, {8, u"indexer"}};
    source.threads[3].suspended = true;
    source.threads[3].priority = -2;
    plan.crashed_thread = 5;
    plan.address = 0x401000;
    plan.cpu_regs = plan.stack_dump = plan.show_disasm = true;
  }
  // Starts from the planned texts and lets each callback overwrite the section of the same title,
  // so whatever completion did not reach still shows its placeholder. The checksums and completed
  // threads are dropped. Looking up a title that was never set gives an empty string, since
  // operator[] inserts one.
  std::map<std::u16string, std::u16string> Complete(PlannedSections planned, bool* ok = nullptr) {
    std::map<std::u16string, std::u16string> set;
    for (const auto& [title, text] : planned.sections) set[title] = text;
    uint32_t crc[3] = {};
    std::vector<CompletedThread> done;
    const bool finished = CompleteSections(
        plan, &source, {}, planned.threads, abort,
        [&](const std::u16string& t, const std::u16string& x) { set[t] = x; }, crc, done);
    if (ok) *ok = finished;
    return set;
  }
  FakeThreadSource source;
  ReportPlan plan;
  std::atomic<uint8_t> abort{0};
};

TEST_F(Sections, WithoutContextHasNoRegistersOrStackDump) {
  // cpu_regs and stack_dump are on, yet their sections are missing, because neither the plan nor
  // an inner exception supplies a context.
  const PlannedSections planned = PlanSections(plan, &source, {});
  EXPECT_EQ(Titles(planned),
            (std::vector<std::u16string>{u"worker ($5):", u"main ($1):", u"disassembling"}));
  // The address appears in decimal here: 0x401000 is 4198400.
  EXPECT_EQ(planned.sections[0].second, u"location 4198400\r\n>> stack will be calculated soon");
  EXPECT_EQ(planned.sections[2].second, kSectionPlaceholder);
}

TEST_F(Sections, ListsOtherThreadsButNotHiddenOnes) {
  plan.list_threads = true;
  plan.crashed_thread = 7;  // a hidden name is shown for the crashed thread
  EXPECT_EQ(
      Titles(PlanSections(plan, &source, {})),
      (std::vector<std::u16string>{u"thread $7:", u"main ($1):", u"worker ($5):",
                                   u"indexer ($8): <suspended> <priority:-2>", u"disassembling"}));
}

TEST_F(Sections, GivesEveryInnerLevelItsSectionAndDisassemblesTheInnermost) {
  InnerException first{u"std::runtime_error", u"first.", 0x1000, {}};
  InnerException second{u"std::logic_error", u"second.", 0x2000, {}};
  // Only the second, innermost level gets register values, so finding 0xabc in the register
  // section shows which level's context was used.
  second.context.rax = 0xabc;
  second.context.rsp = 0x7000;
  plan.inner = {first, second};
  source.stack_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  StackResult innermost;
  innermost.text = "innermost stack";
  innermost.disassembly_address = 0x2000;
  source.stacks[5] = innermost;
  const PlannedSections planned = PlanSections(plan, &source, {});
  EXPECT_EQ(Titles(planned),
            (std::vector<std::u16string>{u"worker ($5):", u"worker ($5), inner exception level 1:",
                                         u"worker ($5), inner exception level 2:", u"main ($1):",
                                         u"cpu registers", u"stack dump", u"disassembling"}));
  auto done = Complete(planned);
  EXPECT_EQ(done[u"worker ($5), inner exception level 2:"],
            u">> std::logic_error, second.\r\ninnermost stack");
  EXPECT_EQ(done[u"main ($1):"], u"stack of 1");
  EXPECT_NE(done[u"cpu registers"].find(u"rax = 0000000000000abc"), std::u16string::npos);
  EXPECT_EQ(done[u"disassembling"], u"listing");
  EXPECT_EQ(source.requests.size(), 4u);  // the main thread too, with ListThreads off
}

TEST_F(Sections, AbortKeepsThePlaceholders) {
  plan.context = CpuContext{};
  std::atomic<int> walks{1};
  source.walks_before_abort = &walks;
  // The flag is raised from within the walking, so completion starts normally and has to notice
  // the change partway; it then returns false and leaves the main thread's section untouched.
  source.abort_flag = &abort;
  bool ok = true;
  auto done = Complete(PlanSections(plan, &source, {}), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(done[u"disassembling"], kSectionPlaceholder);
  EXPECT_EQ(done[u"main ($1):"], u">> stack will be calculated soon");
  EXPECT_NE(done[u"worker ($5):"].find(u"will be calculated soon"), std::u16string::npos);
}

// A report saved while the completion runs holds the crashed thread as far as it was made: what
// needs no walk is set before the crashed thread's walk, its stack before any other section.
TEST_F(Sections, MakesTheCrashedThreadFirst) {
  plan.context = CpuContext{};
  plan.plugins = {u"plug"};
  source.stack_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::vector<ReportPlugin> plugins = {{u"plug", true, [] { return std::string("p"); }}};
  std::vector<std::u16string> order;
  std::vector<std::u16string> set_when_walked;  // when the crashed thread's walk starts
  source.on_walk = [&](const StackRequest& r) {
    if (r.thread_id == plan.crashed_thread) set_when_walked = order;
  };
  const PlannedSections planned = PlanSections(plan, &source, plugins);
  uint32_t crc[3] = {};
  std::vector<CompletedThread> done;
  ASSERT_TRUE(CompleteSections(
      plan, &source, plugins, planned.threads, abort,
      [&](const std::u16string& t, const std::u16string&) { order.push_back(t); }, crc, done));
  EXPECT_EQ(set_when_walked, (std::vector<std::u16string>{u"cpu registers", u"stack dump"}));
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[2], u"worker ($5):");
  EXPECT_EQ(order.size(), 6u);  // the disassembly, the plug-in and the main thread after it
}

TEST_F(Sections, NamesTheCreatorAboveTheLastLine) {
  source.threads[1].creator_id = 1;
  source.threads[1].creation_address = 0x5000;
  // Two lines go in and three come out: the text naming the creator is put in before the final
  // line, which belongs to the place of creation.
  source.stacks[5].text = "first line\r\ncreation line";
  auto done = Complete(PlanSections(plan, &source, {}));
  EXPECT_EQ(done[u"worker ($5):"], u"first line\r\n>> created by main ($1) at:\r\ncreation line");
}

TEST(StackDumpText, StopsAtTheEndOfTheRegion) {
  // Twenty bytes make one full row of 16 and one of 4, whose text column still lines up with the
  // row above. The byte 0x01 has no printable form and shows as a dot.
  std::string bytes(20, 'a');
  bytes[0] = '\x01';
  EXPECT_EQ(
      StackDumpText(0x7ffd0000, bytes),
      "000000007ffd0000  01 61 61 61 61 61 61 61 - 61 61 61 61 61 61 61 61  .aaaaaaaaaaaaaaa\r\n"
      "000000007ffd0010  61 61 61 61                                        aaaa");
  // 400 bytes would fill 25 rows, but the dump stops at 20. A row is 85 characters plus a line
  // break of 2, hence 87, and the last row has no break, hence minus 2.
  EXPECT_EQ(StackDumpText(0, std::string(400, 'x')).size(), 20 * 87u - 2);  // 20 lines
}

TEST(CpuRegistersText, ListsTheRegistersInOrder) {
  CpuContext c;
  c.rip = 0x401000;
  c.rsp = 0x7ffd0000;
  c.eflags = 0x246;
  const std::string text = CpuRegistersText(c);
  EXPECT_EQ(text.substr(0, 24), "rax = 0000000000000000\r\n");
  EXPECT_NE(text.find("r8  = 0000000000000000\r\n"), std::string::npos);
  EXPECT_NE(text.find("rip = 0000000000401000\r\nrsp = 000000007ffd0000\r\nrbp = "),
            std::string::npos);
  // The flags close the list.
  EXPECT_TRUE(text.ends_with("\r\nefl = 0000000000000246")) << text;
}

TEST(MakeStackChecksums, IsValidOnlyWithALine) {
  // The last field is the line number, with 0 standing for none; one entry with a line is enough
  // to make the sums valid.
  const std::vector<StackItem> without = {{0x10, "vt", "main", 0}};
  const std::vector<StackItem> with = {{0x10, "vt", "main", 0}, {0x20, "vt", "run", 12}};
  EXPECT_FALSE(MakeStackChecksums(without).valid);
  EXPECT_TRUE(MakeStackChecksums(with).valid);
  EXPECT_NE(MakeStackChecksums(with).all, MakeStackChecksums(with).with_lines);
  // Addresses do not count, so another run at another load address gives the same sums.
  std::vector<StackItem> moved = with;
  moved[1].address = 0x9999;
  EXPECT_EQ(MakeStackChecksums(moved).all, MakeStackChecksums(with).all);
  const uint32_t crc[3] = {0x1a, 0, 0xffffffff};
  EXPECT_EQ(CallstackCrcText(crc), u"$0000001a, $00000000, $ffffffff");
}

}  // namespace
}  // namespace vt::crash
