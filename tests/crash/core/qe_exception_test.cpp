#include "crash/core/qe_exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "fake_system_facts.h"
#include "fake_thread_source.h"

namespace vt::crash {
namespace {

using test::FakeSystemFacts;
using test::FakeThreadSource;
using test::Info;

class ExceptionThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    threads.threads = {Info(1), Info(5)};
    threads.names = {{1, u"main"}, {5, u"worker"}};
    threads.stacks[1].text = "main stack line";
    sources = {&facts, &threads, &plugins};
    creation.object = DescribeException(std::make_exception_ptr(std::runtime_error("disk full")));
    creation.thread_id = 5;
    creation.address = 0x401000;
  }
  std::shared_ptr<TIQEException> Make() { return TIQEException::Create(creation, sources); }

  FakeSystemFacts facts;
  FakeThreadSource threads;
  std::vector<ReportPlugin> plugins = {
      {u"modules", true, [] { return std::string("a.so\nb.so"); }}};
  ReportSources sources;
  ExceptionCreation creation;
};

// The report of a freeze, whole, as it would be written to the report file.
TEST_F(ExceptionThreaded, ComposesTheFreezeReport) {
  creation.kind = 1;  // the freeze case: the main thread first, no class

  creation.object.reset();
  creation.thread_id = 1;
  facts.exe_time.reset();
  facts.address_space.reset();
  facts.spaces = {{"/", 512}};  // no decimal separator, whatever the locale
  const auto e = Make();
  std::string text = e->ComposeBugReport(true);
  // Everything but the time of creation and the running number is fixed.
  text =
      std::regex_replace(text, std::regex("date/time         : [^\r]*"), "date/time         : T");
  text = std::regex_replace(text, std::regex("number  : [0-9]+"), "number  : N");
  EXPECT_EQ(text,
            "date/time         : T\r\n"
            "computer name     : buildhost\r\n"
            "user name         : anna\r\n"
            "operating system  : Debian GNU/Linux 12 (bookworm), kernel 6.1.0\r\n"
            "system language   : en_US\r\n"
            "system up time    : 1 hour 1 minute\r\n"
            "program up time   : 1 minute 30 seconds\r\n"
            "processor         : Example CPU @ 3.00GHz\r\n"
            "physical memory   : 3072/8192 MB (free/total)\r\n"
            "free disk space   : (/) 512 Bytes\r\n"
            "display mode      : 1920x1080, 24 bit\r\n"
            "process id        : $1a2b\r\n"
            "executable        : velltarvik\r\n"
            "compiled with     : GCC 12.2.0\r\n"
            "qelExcept version : 4.0.8.1\r\n"
            "callstack crc     : $00000000, $00000000, $00000000\r\n"
            "exception number  : N\r\n"
            "exception message : The application seems to be frozen.\r\n"
            "\r\n"
            "main ($1):\r\n"
            "main stack line\r\n"
            "\r\n"
            "worker ($5):\r\n"
            "stack of 5\r\n"
            "\r\n"
            "modules:\r\n"
            "a.so\r\n"
            "b.so");
  EXPECT_TRUE(e->Complete());
  EXPECT_EQ(e->QueryThreadId(0), 1u);
}

TEST_F(ExceptionThreaded, KeepsTheLastCompleteTextAndTheCrcField) {
  const auto e = Make();
  const std::string text = e->QueryBugReport();
  EXPECT_EQ(text.find("will be calculated soon"), std::string::npos) << text;
  EXPECT_NE(text.find("exception class    : std::runtime_error\r\n"
                      "exception message  : disk full.\r\n\r\nworker ($5):"),
            std::string::npos)
      << text;
  EXPECT_EQ(e->QueryBugReport(), text);
  EXPECT_EQ(e->QueryThreadId(2), 0u);
  EXPECT_TRUE(e->QueryCallstack(9).empty());
  EXPECT_EQ(e->QueryCallstackCrc(3), 0u);
  EXPECT_EQ(e->QueryCallstackCrc(-1), 0u);
}

TEST_F(ExceptionThreaded, PutsPluginsWithoutASectionIntoTheHeader) {
  plugins.push_back({u"Processes", false, [] { return std::string("42 running"); }});
  plugins.push_back({u"hardware", false, []() -> std::string { throw std::runtime_error("no"); }});
  creation.dont_complete_yet = true;
  const auto e = Make();
  TIQEFields& header = e->GetBugReportHeaderFields();
  EXPECT_EQ(header.Contents(u"processes"), u"42 running");
  EXPECT_EQ(header.Items(header.FindItem(u"Processes") + 1), u"callstack crc");
  EXPECT_EQ(header.FindItem(u"hardware"), -1);
  EXPECT_EQ(e->BuildReportSections().FindItem(u"Processes"), -1);
}

// Where it was caught, and what the intercept named with it, stay with the exception.
TEST_F(ExceptionThreaded, KeepsItsSourceRelatedObjectAndRaisingModule) {
  const int thread_object = 0;
  creation.source = 17;
  creation.related_object = &thread_object;
  creation.raising_module = 0x7f0000000000;
  const auto e = Make();
  EXPECT_EQ(e->QuerySource(), 17);
  EXPECT_EQ(e->QueryRelatedObject(), &thread_object);
  EXPECT_EQ(e->QueryRaisingModule(), ModuleHandle(0x7f0000000000));
}

TEST_F(ExceptionThreaded, AcceptsContinueOnlyWhereItMay) {
  creation.may_continue = false;
  const auto e = Make();
  e->AssignCanContinue(true);
  EXPECT_FALSE(e->QueryCanContinue());
  creation.may_continue = true;
  const auto f = Make();
  f->AssignCanContinue(false);
  EXPECT_FALSE(f->QueryCanContinue());
  f->AssignCanContinue(true);
  EXPECT_TRUE(f->QueryCanContinue());
}

std::atomic<int> g_calls{0};
void Count(bool, const std::string&, TIQEException&) {
  ++g_calls;
}

TEST_F(ExceptionThreaded, CallsACallbackRegisteredTwiceOnce) {
  creation.dont_complete_yet = true;
  const auto e = Make();
  g_calls = 0;
  e->AddReportCallback(&Count, false);
  e->AddReportCallback(&Count, true);
  EXPECT_EQ(g_calls, 1);
  EXPECT_TRUE(e->HasCriticalCallback());
  e->GetBugReportHeaderFields().SetContents(u"note", u"one");
  EXPECT_EQ(g_calls, 2);
  e->RemoveReportCallback(&Count);
  e->GetBugReportHeaderFields().SetContents(u"note", u"two");
  EXPECT_EQ(g_calls, 2);
  EXPECT_FALSE(e->HasCriticalCallback());
}

TEST_F(ExceptionThreaded, LetsACallbackAskForTheReportWhileItIsFirstMade) {
  const auto e = Make();
  g_calls = 0;
  e->AddReportCallback(&Count, false);  // composes the report for the first time
  e->WaitForCompletion();
  EXPECT_GE(g_calls, 2);  // at once, and at least once more when the report was complete
  EXPECT_TRUE(e->Complete());
}

TEST_F(ExceptionThreaded, MakesOneChangeStepPerOutermostRelease) {
  creation.dont_complete_yet = true;
  const auto e = Make();
  g_calls = 0;
  e->AddReportCallback(&Count, false);
  e->HoldUpdates();
  e->HoldUpdates();
  TIQEFields& header = e->GetBugReportHeaderFields();
  header.SetContents(u"note", u"one");
  header.SetContents(u"other", u"two");
  e->ReleaseUpdates();
  EXPECT_EQ(g_calls, 1);
  e->ReleaseUpdates();
  EXPECT_EQ(g_calls, 2);
  // Fields added later stand before the checksum.
  EXPECT_LT(header.FindItem(u"other"), header.FindItem(u"callstack crc"));
}

TEST_F(ExceptionThreaded, MakesNoReportWhenTheFilterSaysSo) {
  TIQESettings main(0);
  const bool before = main.GnNoBugRep();
  main.SetGnNoBugRep(true);
  const auto e = Make();
  main.SetGnNoBugRep(before);
  EXPECT_FALSE(e->CreateBugReport());
  EXPECT_EQ(e->ComposeBugReport(true), "");
  EXPECT_EQ(e->GetBugReportHeaderFields().ItemCount(), 0);
  EXPECT_EQ(e->BuildReportSections().ItemCount(), 0);
}

// A report saved because the program ends says of what was still to come that it was not
// calculated; the words of the box's placeholder elsewhere (a message, a thread's name) stay.
TEST_F(ExceptionThreaded, SavedAtTheEndChangesOnlyWhatIsStillToCome) {
  const std::string soon = "will be calculated soon";
  creation.object =
      DescribeException(std::make_exception_ptr(std::runtime_error("the total " + soon + ".")));
  creation.dont_complete_yet = true;  // every section keeps its placeholder
  creation.context = CpuContext{};
  threads.names[5] = u"will be calculated soon";
  const auto e = Make();
  const std::string shown = e->ComposeBugReport(false);
  const std::string saved = e->ComposeSavedAtTheEnd({{u"ended by", u"a second fault"}});
  const auto count = [](const std::string& text, const std::string& words) {
    size_t n = 0;
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(std::regex_search(saved, std::regex("\r\nexception message +: the total " + soon)))
      << saved;
  EXPECT_NE(saved.find("\r\n" + soon + " ($5):\r\n"), std::string::npos) << saved;
  EXPECT_EQ(count(saved, soon), 2u) << saved;  // the message and the thread's name
  // The crashed and the main thread, registers, stack dump, disassembly and the plug-in's
  // section, and the callstack checksum.
  const std::string never = "was not calculated before the program ended";
  EXPECT_EQ(count(saved, never), 7u) << saved;
  EXPECT_NE(saved.find(">> stack " + never), std::string::npos) << saved;
  EXPECT_TRUE(std::regex_search(saved, std::regex("\r\nended by +: a second fault\r\n"))) << saved;
  EXPECT_EQ(count(shown, never), 0u) << shown;
  EXPECT_EQ(shown.find("ended by"), std::string::npos) << shown;
}

TEST_F(ExceptionThreaded, AbortsTheCompletionWhenDestroyed) {
  threads.wait_for_cancel = true;  // the walk of the first thread lasts until cancelled
  auto e = Make();
  e->BuildReportSections();  // starts the completion thread
  e.reset();                 // returns once the completion has seen the abort
  EXPECT_TRUE(threads.requests.empty());
}

}  // namespace
}  // namespace vt::crash
