/*
 * Checks the header block of a report from the gathered facts to the finished text. The fixture
 * feeds fake machine facts and a fixed input through GatherHeaderFields and FillHeaderList, then
 * composes the report with an empty section list. Tests change the facts or the input first and
 * call Text() afterwards, since every call gathers anew. Facts that are empty or unset leave their
 * line out instead of printing a blank value.
 */
#include "crash/core/report_header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/text.h"
#include "crash/core/report_compose.h"
#include "fake_system_facts.h"

namespace vt::crash {
namespace {

using test::FakeSystemFacts;

class ReportHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected text holds a formatted local time, so the zone is fixed, and tzset makes the C
    // library pick up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // The fields run from year to milliseconds, and the header shows them as 2026-03-04, 05:06:07,
    // 8ms.
    input.created = {2026, 3, 4, 5, 6, 7, 8};
    input.class_text = u"std::runtime_error";
    input.message_text = u"disk full.";
    input.exception_number = 1;
  }
  std::string Text() {
    TIQEFields header, sections;
    header.AcceptData();
    FillHeaderList(header, GatherHeaderFields(facts, input));
    return ComposeReportText(header, sections);
  }
  FakeSystemFacts facts;
  HeaderInput input;
};

TEST_F(ReportHeader, ListsTheFactsInOrderWithTheColonsInOneColumn) {
  // The longest label, "largest free block", has 18 characters and sets the column, so shorter
  // labels are padded to 18 before the colon. Lines are joined by CRLF, with none after the last.
  EXPECT_EQ(Text(),
            "date/time          : 2026-03-04, 05:06:07, 8ms\r\n"
            "computer name      : buildhost\r\n"
            "user name          : anna\r\n"
            "operating system   : Debian GNU/Linux 12 (bookworm), kernel 6.1.0\r\n"
            "system language    : en_US\r\n"
            "system up time     : 1 hour 1 minute\r\n"
            "program up time    : 1 minute 30 seconds\r\n"
            "processor          : Example CPU @ 3.00GHz\r\n"
            "physical memory    : 3072/8192 MB (free/total)\r\n"
            "free disk space    : (/) 10.00 GB\r\n"
            "display mode       : 1920x1080, 24 bit\r\n"
            "process id         : $1a2b\r\n"
            "allocated memory   : 12.00 MB\r\n"
            "largest free block : 102400.00 GB\r\n"
            "executable         : velltarvik\r\n"
            "exec. date/time    : 2023-11-14 22:13\r\n"
            "version            : 2.2.6.131\r\n"
            "compiled with      : GCC 12.2.0\r\n"
            "qelExcept version  : 4.0.8.1\r\n"
            "callstack crc      : will be calculated soon\r\n"
            "exception number   : 1\r\n"
            "exception class    : std::runtime_error\r\n"
            "exception message  : disk full.");
}

TEST_F(ReportHeader, VariesWithTheMachine) {
  facts.admin = true;
  facts.processors = 24;  // more than sixteen, counted truly
  // Sizes go through the same scaling for each drive: 1536 bytes is 1.50 KB and 2048 is 2.00 KB,
  // listed on one line in the given order.
  facts.spaces = {{"/", 1536}, {"/opt/vt/", 2048}};
  facts.command_line = {"/opt/vt/velltarvik", "-search", "my files"};
  facts.display.clear();
  facts.language.clear();
  input.version_setting = u"2.2.6 beta";
  const std::string text = Text();
  EXPECT_NE(text.find("user name          : anna <admin>\r\n"), std::string::npos) << text;
  // With more than one processor the label turns plural and the count goes in front of the name.
  EXPECT_NE(text.find("processors         : 24x Example CPU @ 3.00GHz\r\n"), std::string::npos);
  EXPECT_NE(text.find("free disk space    : (/) 1.50 KB (/opt/vt/) 2.00 KB\r\n"),
            std::string::npos);
  // Only the argument that contains a blank is put in quotes.
  EXPECT_NE(text.find("command line       : /opt/vt/velltarvik -search \"my files\"\r\n"),
            std::string::npos);
  // A version setting replaces the number that the header would otherwise show.
  EXPECT_NE(text.find("version            : 2.2.6 beta\r\n"), std::string::npos);
  EXPECT_EQ(text.find("display mode"), std::string::npos);
  EXPECT_EQ(text.find("system language"), std::string::npos);
}

TEST_F(ReportHeader, ShowsTheMessageOnlyWhereItSaysMore) {
  struct Case {
    bool freeze;
    std::u16string message;
    std::string expected_tail;
  } cases[] = {
      {false, u"std::runtime_error.",
       "exception number   : 1\r\nexception class    : std::runtime_error"},
      {false, u"two\r\nlines  here.",
       "exception class    : std::runtime_error\r\nexception message  : two lines here."},
      {true, u"The application seems to be frozen.",
       "exception number   : 1\r\nexception message  : The application seems to be frozen."},
  };
  // A message that only repeats the class name with a full stop is left out. Line breaks and
  // double blanks are reduced to single blanks, which keeps the value on one line. A freeze report
  // has a message but no class line.
  for (const Case& c : cases) {
    input.freeze = c.freeze;
    input.message_text = c.message;
    const std::string text = Text();
    // Comparing the end of the text also proves that nothing follows the expected lines, which is
    // how the missing message of the first case is caught.
    EXPECT_EQ(text.substr(text.size() - c.expected_tail.size()), c.expected_tail) << text;
  }
}

TEST_F(ReportHeader, LeavesOutWhatHasNoSource) {
  // Under one second the up time is given in milliseconds, because whole seconds would show
  // nothing.
  facts.program_up_ms = 250;
  facts.system_up.reset();
  facts.memory.reset();
  facts.exe_time.reset();
  const std::string text = Text();
  EXPECT_NE(text.find("program up time    : 250 milliseconds\r\n"), std::string::npos) << text;
  // The line break before "version" keeps the search from matching inside "qelExcept version".
  for (const char* absent : {"system up time", "physical memory", "exec. date/time", "\nversion "})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(ReportHeader, PlacesLaterFieldsBeforeTheChecksum) {
  // Without display mode and language the list is shorter than the full one, so an insert position
  // counted from the top would miss.
  facts.display.clear();
  facts.language.clear();
  facts.host.clear();
  TIQEFields header;
  header.AcceptData();
  FillHeaderList(header, GatherHeaderFields(facts, input));
  header.SetContents(u"added by a handler", u"yes");
  // The index is looked up by name because it depends on which facts are present. The new field
  // has to land just ahead of the version and checksum pair.
  const int added = header.FindItem(u"added by a handler");
  EXPECT_EQ(header.Items(added + 1), u"qelExcept version");
  EXPECT_EQ(header.Items(added + 2), u"callstack crc");
}

TEST(UpTimeText, WritesTwoUnits) {
  // Only the two largest units are written and the rest is cut: 2 days, 2 hours and 59 seconds
  // loses the seconds. A second unit of zero is left out, as in "1 day", and zero or negative
  // times give an empty text.
  const std::pair<int64_t, const char16_t*> cases[] = {
      {0, u""},          {-5, u""},
      {59, u"59 seconds"}, {60, u"1 minute"},
      {61, u"1 minute 1 second"}, {3661, u"1 hour 1 minute"},
      {86400, u"1 day"}, {2 * 86400 + 7200 + 59, u"2 days 2 hours"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(UpTimeText(seconds), text) << seconds;
}

TEST(ExceptionNumber, CountsUp) {
  // The counter is shared by the whole process and other code may already have drawn from it, so
  // only the step of one is checked.
  const uint64_t first = NextExceptionNumber();
  EXPECT_EQ(NextExceptionNumber(), first + 1);
}

}  // namespace
}  // namespace vt::crash
