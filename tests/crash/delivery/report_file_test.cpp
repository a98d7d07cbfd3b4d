/*
 * Checks how bug reports are read as text and kept in a report file. Reports are built with chosen
 * checksums, class, version and length, written through WriteReportFile and then judged by the
 * file's contents. The rules passed along decide whether reports are appended, whether repeats are
 * merged and at what size old ones are dropped. Further tests limit the file size in a child
 * process, block the folders and write from several threads. Each test has its own folder, removed
 * afterwards.
 */
#include "crash/delivery/report_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/text.h"
#include "crash/core/qe_settings.h"
#include "crash/delivery/report_text.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

// Builds a report as header lines of name, colon and value, a blank line and a call stack section.
// The padding lengthens that section, so size tests can aim at a length; an empty class stands for
// a freeze.
std::string Report(const std::string& crc, const std::string& cls = "EAccessViolation",
                   size_t padding = 0, const std::string& version = "1.0") {
  return "date/time          : 2026-12-12 10:00\r\n"
         "executable         : velltarvik\r\n"
         "current module     : velltarvik\r\n"
         "exception class    : " +
         cls +
         "\r\n"
         "version            : " +
         version +
         "\r\n"
         "callstack crc      : " +
         crc +
         "\r\n"
         "exception message  : boom\r\n\r\n"
         "call stack:\r\n" +
         std::string(padding, 's');
}

constexpr const char* kCrc = "$11111111, $22222222, $33333333";
// Shares its first two checksums with the other constant and differs in the third, so the two are
// equal or not depending on how many are compared.
constexpr const char* kOtherTail = "$11111111, $22222222, $44444444";

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder. The report file itself is not created here, so the first write starts from nothing.
    folder_ = fs::temp_directory_path() /
              ("vt_report_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    path_ = (folder_ / "bugreport.txt").string();
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts reports by their first line. The one at the very start has no line break in front and
  // is tested apart; the others are found by the break before them, so the same words inside a
  // line are not counted.
  static size_t Reports(const std::string& text) {
    size_t n = text.starts_with("date/time") ? 1 : 0;
    for (size_t at = text.find("\r\ndate/time"); at != std::string::npos;
         at = text.find("\r\ndate/time", at + 1)) {
      ++n;
    }
    return n;
  }
  fs::path folder_;
  std::string path_;
};

TEST(ReportText, HeaderValues) {
  const std::string report = Report(kCrc);
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"date/time", ""},  // the first line has no CR LF in front
               {"executable", "velltarvik"},
               {"callstack crc", kCrc},
               {"no such field", ""}};
  // A value is found by a line break followed by its name, and a name that is absent gives an
  // empty string rather than an error.
  for (const auto& c : cases) EXPECT_EQ(GetReportHeaderValue(report, c.name), c.value) << c.name;
}

TEST(ReportText, SectionsAndInsertedLines) {
  const std::string report =
      "a    : 1\r\nb    : 2\r\nc    : 3\r\n\r\nerror details:\r\nx\r\ny\r\n\r\nnext:\r\nz";
  // A section starts right after its colon, so the line break is part of the result, and it ends
  // before the next blank line or at the end of the text.
  EXPECT_EQ(GetReportSection(report, "error details"), "\r\nx\r\ny");
  EXPECT_EQ(GetReportSection(report, "next"), "\r\nz");
  EXPECT_EQ(GetReportSection(report, "missing"), "");
  std::string edited = report;
  // The new line goes in after "b" and its colon is aligned like the others.
  InsertReportHeaderLine(edited, "n", "b", "7");
  EXPECT_TRUE(edited.starts_with("a    : 1\r\nb    : 2\r\nn    : 7\r\nc    : 3\r\n")) << edited;
  // Here "b" is the last line without a line break after it, so there is no place to insert and
  // the text stays unchanged.
  std::string last = "a : 1\r\nb : 2";
  InsertReportHeaderLine(last, "n", "b", "7");
  EXPECT_EQ(last, "a : 1\r\nb : 2");
}

// A report saved before it was complete gives way to the complete one; when its text is no
// longer there (another writer trimmed it), the complete one is just added.
TEST_F(ReportFileTest, TheCompleteReportTakesThePlaceOfItsEarlierSave) {
  const std::string older = Report(kOtherTail, "EOther");
  const std::string partial = Report("$00000000") + ">> will be calculated soon";
  const std::string complete = Report(kCrc) + "main thread";
  ASSERT_TRUE(WriteReportFile(path_, older, ReportFileRules{}));
  ASSERT_TRUE(WriteReportFile(path_, partial, ReportFileRules{}));
  // The last argument is the text to be replaced. The older report before it must survive
  // untouched.
  ASSERT_TRUE(WriteReportFile(path_, complete, ReportFileRules{}, partial));
  // Each stored report is followed by two line breaks, which also separate it from the next.
  EXPECT_EQ(Contents(), older + "\r\n\r\n" + complete + "\r\n\r\n");
  ASSERT_TRUE(WriteReportFile(path_, complete, ReportFileRules{}, partial));
  // The partial text is gone after the previous write, so the older report and two copies of the
  // complete one make three.
  EXPECT_EQ(Reports(Contents()), 3u);
}

TEST_F(ReportFileTest, ARepeatedReportIsCountedAndKeptOnceAtTheEnd) {
  ReportFileRules rules;
  rules.no_dup_excepts = true;
  // With 2 all three checksums count, so the reports with different tails are kept apart.
  rules.dup_except_def = 2;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc), rules));
  ASSERT_TRUE(WriteReportFile(path_, Report(kOtherTail), rules));
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc), rules));
  std::string text = Contents();
  // The third write repeats the first report: its old copy goes and the new one is appended with a
  // count, leaving two reports in all.
  EXPECT_EQ(Reports(text), 2u);
  // The last "date/time" marks where the newest report begins, so the count is read from that one
  // and not from an older report.
  EXPECT_EQ(GetReportHeaderValue(text.substr(text.rfind("date/time")), "count"), "2");
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc), rules));
  text = Contents();
  EXPECT_EQ(Reports(text), 2u);
  const std::string last = text.substr(text.rfind("date/time"));
  // The count is carried over from the copy being replaced, 2 + 1 = 3, not worked out from the
  // reports still in the file.
  EXPECT_EQ(GetReportHeaderValue(last, "count"), "3");
  EXPECT_EQ(GetReportHeaderValue(last, "callstack crc"), kCrc);
  // With only the first two checksums compared, the other report is the same one.
  rules.dup_except_def = 1;
  ASSERT_TRUE(WriteReportFile(path_, Report(kOtherTail), rules));
  text = Contents();
  // Two old reports plus the new one would be three; one of the old gives way, so two remain.
  EXPECT_EQ(Reports(text), 2u);
}

TEST_F(ReportFileTest, ADifferentVersionOrAPlaceholderIsNeverADuplicate) {
  ReportFileRules rules;
  rules.no_dup_excepts = true;
  // This text is not a checksum, so two reports that both carry it are not known to be the same
  // crash.
  const std::string placeholder = "(not computed yet, see the stack)";
  for (const std::string& report : {Report(placeholder), Report(placeholder), Report(kCrc),
                                    Report(kCrc, "EAccessViolation", 0, "2.0")}) {
    ASSERT_TRUE(WriteReportFile(path_, report, rules));
  }
  // Four writes leave four reports: the placeholder is not compared, and version 2.0 with equal
  // checksums counts as another crash.
  EXPECT_EQ(Reports(Contents()), 4u);
  EXPECT_EQ(Contents().find("count"), std::string::npos);
}

TEST_F(ReportFileTest, FreezesFollowTheirOwnSwitch) {
  ReportFileRules rules;
  rules.no_dup_excepts = true;  // a freeze has no exception class
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, ""), rules));
  EXPECT_EQ(Reports(Contents()), 2u);
  rules.no_dup_freezes = true;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, ""), rules));
  // The third write now finds an equal freeze: two old and one new, less the one replaced, leave
  // two.
  EXPECT_EQ(Reports(Contents()), 2u);
}

TEST_F(ReportFileTest, AnOverlongFileLosesItsOldestReports) {
  ReportFileRules rules;
  rules.size_limit = 100000;
  // Filling uses default rules so that the file can pass 100000 bytes without being trimmed; the
  // distinct class names tell the reports apart.
  for (int i = 0; Contents().size() < 120000; ++i) {
    ASSERT_TRUE(
        WriteReportFile(path_, Report(kCrc, "E" + std::to_string(i), 1000), ReportFileRules{}));
  }
  const std::string newest = Report(kCrc, "ENewest", 10);
  ASSERT_TRUE(WriteReportFile(path_, newest, rules));
  const std::string text = Contents();
  EXPECT_TRUE(text.starts_with("date/time"));
  // What remains of the old reports is the text less the newest one and its four closing bytes.
  // Trimming goes below three quarters of the limit, 75000 of 100000, so that not every later
  // write has to trim again.
  EXPECT_LT(text.size() - newest.size() - 4, 75000u);
  EXPECT_GT(text.size() - newest.size() - 4, 74000u);  // whole reports only, none more than needed
  EXPECT_TRUE(text.ends_with(newest + "\r\n\r\n"));
}

TEST_F(ReportFileTest, ReportsLargerThanTheLimitLeaveOnlyTheLastOld) {
  ReportFileRules rules;
  rules.size_limit = 100000;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "EFirst", 90000), ReportFileRules{}));
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "ESecond", 90000), ReportFileRules{}));
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "EThird", 10), rules));
  const std::string text = Contents();
  EXPECT_EQ(Reports(text), 2u);
  // The last old report alone exceeds the 75000 bytes aimed at, yet it is kept whole, because
  // trimming does not remove the final old one.
  EXPECT_TRUE(text.starts_with(Report(kCrc, "ESecond", 90000)));
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "EFourth", 90000), rules));
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "EFifth", 10), rules));
  // One report padded to 90000 and the small new one fit under the limit, while two of that size
  // would not; so the earlier ones must have gone.
  EXPECT_LT(Contents().size(), 100000u);
}

TEST_F(ReportFileTest, WithoutAppendingTheFileHoldsTheNewReportAlone) {
  ReportFileRules rules;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "EOld"), rules));
  rules.append = false;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc, "ENew"), rules));
  EXPECT_EQ(Contents(), Report(kCrc, "ENew") + "\r\n\r\n");
  // An empty report is refused.
  EXPECT_FALSE(WriteReportFile(path_, "", rules));
}

// The report holds registers, stacks and the machine's processes: whether the file is new or
// was open to others, it is left readable by its owner only.
TEST_F(ReportFileTest, TheFileIsTheOwnersAlone) {
  // The second round starts with a file set to 0644 explicitly, whatever the umask, so the write
  // has to narrow the rights and not just create the file with them.
  for (bool existed : {false, true}) {
    fs::remove(path_);
    if (existed) {
      std::ofstream(path_) << Report(kCrc);
      ::chmod(path_.c_str(), 0644);
    }
    ASSERT_TRUE(WriteReportFile(path_, Report(kOtherTail), ReportFileRules{}));
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << existed;
  }
}

TEST_F(ReportFileTest, AWriteFailingHalfwayLeavesTheOldFile) {
  ReportFileRules rules;
  rules.no_dup_excepts = true;
  ASSERT_TRUE(WriteReportFile(path_, Report(kCrc), rules));
  ASSERT_TRUE(WriteReportFile(path_, Report(kOtherTail), rules));
  const std::string before = Contents();
  // A child whose files may not grow past a few bytes more than the old file.
  const pid_t child = fork();
  if (child == 0) {
    // Going past the limit raises SIGXFSZ, which would end the child; ignored, it turns into a
    // write error that the code under test has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Old contents plus 100 bytes leave no room for a report padded to 5000, so the write breaks
    // off partway. The limit is set in the child and does not touch the parent.
    rlimit limit{before.size() + 100, before.size() + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the exit handlers and buffers copied from the parent. Code 0 means that the
    // write failed, as it should.
    _exit(WriteReportFile(path_, Report(kCrc, "EAccessViolation", 5000), rules) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // the write reported failure
  EXPECT_EQ(Contents(), before);
  // One entry in the folder means that no temporary file was left beside the report.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // A first report that cannot be written leaves no file at all.
  fs::remove(path_);
  const pid_t second = fork();
  if (second == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // With no old file the limit is a plain 100 bytes, less than the header of the report takes.
    _exit(WriteReportFile(path_, Report(kCrc, "EAccessViolation", 5000), rules) ? 1 : 0);
  }
  waitpid(second, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(path_));
}

// Neither the file's folder nor the fallback in the user's folder can be made (a file stands
// where a folder would, which stops root too): the save fails, and standard error says where it
// tried.
TEST_F(ReportFileTest, ASaveThatFailsSaysSoOnStandardError) {
  const fs::path blocker = folder_ / "plain-file";
  std::ofstream(blocker) << "not a folder";
  const std::string state = (blocker / "state").string(), config = (blocker / "config").string();
  const char* kept = getenv("XDG_CONFIG_HOME");
  // The value is copied because the pointer from getenv may no longer hold after setenv.
  const std::string kept_value = kept ? kept : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  TIQESettings settings(0);
  ::testing::internal::CaptureStderr();
  const bool saved =
      SaveBugReportFile(base::FromUtf8(state + "/bugreport.txt"), Report(kCrc), settings);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The variable is put back before the checks, and removed if it was not set at first, so later
  // tests see the environment they started with.
  kept ? setenv("XDG_CONFIG_HOME", kept_value.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(saved);
  EXPECT_NE(said.find("the bug report could not be saved to " + state), std::string::npos)
      << said;
  EXPECT_NE(said.find(", nor to " + config), std::string::npos) << said;
}

TEST_F(ReportFileTest, ThreadedWritersNeverLoseAReport) {
  ReportFileRules rules;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([this, t, &rules] {
      // Four threads with 25 reports each make 100, and t * 100 + i gives every one its own class
      // name. Each write has to see the others' results, since one working from stale contents
      // would drop a report and lower the final count.
      for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(WriteReportFile(path_, Report(kCrc, "E" + std::to_string(t * 100 + i)), rules));
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(Reports(Contents()), 100u);
}

}  // namespace
}  // namespace vt::crash
