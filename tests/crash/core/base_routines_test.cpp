/*
 * Checks the helpers that crash reporting builds on: path handling, the decision on automatic
 * action, placeholder text, special folders, the private temp folder and thread names. Path, time
 * and text checks pass their inputs in directly, while folder lookups read the process environment
 * and so run under EnvGuard inside a throw-away directory. Thread names live in a table shared by
 * the whole process and keyed by thread id, so those tests start fresh threads to get ids without
 * an entry. Several expected values contain the name of the test binary, test_crash_core, and
 * change with it.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "crash/core/auto_action.h"
#include "crash/core/module_paths.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/report_vars.h"
#include "crash/core/special_folders.h"
#include "crash/core/temp_folder.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvGuard {
 public:
  // A null value removes the variable, which is different from setting it to an empty string. The
  // old value has to be remembered before the change, or there would be nothing to put back.
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Undoes the changes from last to first. When a test sets one name twice, as with
  // XDG_CONFIG_HOME below, the first entry holds the value from before the test, so it must be
  // restored last.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  // Copies the old value into a string, because the pointer from getenv may not outlive the next
  // setenv. A variable that was not set is kept as nullopt, so that the destructor unsets it
  // again.
  void Remember(const char* name) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  // In the order of the Set calls; a name appears once for each call, not once in all.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ModulePaths, StripExtensionTakesOnlyTheLastOne) {
  EXPECT_EQ(StripExtension(u"/a/report.tar.gz"), u"/a/report.tar");
  EXPECT_EQ(StripExtension(u"/a/report"), u"/a/report");
  // The dot belongs to a folder, not to the file name, so nothing may be cut off.
  EXPECT_EQ(StripExtension(u"/opt/vell.tarvik/velltarvik"), u"/opt/vell.tarvik/velltarvik");
}

TEST(ModulePaths, MakeAbsolutePath) {
  const std::u16string program = u"/opt/vt/";
  struct Case {
    std::u16string path, want;
  };
  // Relative paths start at the program folder and absolute ones ignore it. In the third case "."
  // is dropped and ".." takes "b" away, which leaves a/c; in the fifth ".." at the root stays at
  // the root. An empty path gives the program folder itself.
  const Case cases[] = {
      {u"../x.ini", u"/opt/x.ini"},  // one ".." from a folder two levels deep
      {u"x.ini", u"/opt/vt/x.ini"},
      {u"./a/./b/../c", u"/opt/vt/a/c"},
      {u"/etc/../var/./log", u"/var/log"},
      {u"/../../x", u"/x"},
      {u"", u"/opt/vt/"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeAbsolutePath(c.path, program), c.want);
  // The program folder may come without its closing slash; one is put in between.
  EXPECT_EQ(MakeAbsolutePath(u"x", u"/opt/vt"), u"/opt/vt/x");
}

TEST(ModulePaths, TheExecutable) {
  // Index 0 is the executable. The folder is expected to keep its closing slash, hence the + 1 in
  // the substr below, and an index with no module gives an empty string.
  const std::u16string exe = GetModulePath(0);
  EXPECT_EQ(exe.substr(exe.rfind(u'/') + 1), u"test_crash_core");
  EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind(u'/') + 1));
  EXPECT_EQ(GetModulePath(1), u"");
}

TEST(AutoAction, TenExceptionsWithinTheWindow) {
  // A fixed clock, so that the ages of the entries are exact and do not depend on how fast the
  // test runs.
  const uint64_t now = 13'000'000'000;
  auto clock = [&] { return now; };
  ExceptionTimes ten{};
  // Runs from now down to now - 9, so all ten lie inside a window of ten seconds.
  for (size_t i = 0; i < ten.size(); ++i) ten[i] = now - i;  // the last ten seconds
  ExceptionTimes nine = ten;
  // A zero marks a slot that holds no exception yet; nine real times are not enough.
  nine[9] = 0;
  ExceptionTimes one_old = ten;
  one_old[9] = now - 11;
  // The first argument selects the rule: 0 is never, 1 is yes even with no times recorded, and 10
  // and 11 are windows in seconds. An exception 11 seconds old falls outside a window of 10 but
  // still counts in one of 11, so the edge is included.
  EXPECT_FALSE(CheckAutoAction(0, ten, clock));
  EXPECT_TRUE(CheckAutoAction(1, {}, clock));
  EXPECT_FALSE(CheckAutoAction(10, nine, clock));
  EXPECT_TRUE(CheckAutoAction(10, ten, clock));
  EXPECT_FALSE(CheckAutoAction(10, one_old, clock));
  EXPECT_TRUE(CheckAutoAction(11, one_old, clock));
}

TEST(AutoAction, SecondsSince1601IsNow) {
  // 2020-01-01 is 13,222,598,400 seconds after 1601-01-01.
  EXPECT_GT(SecondsSince1601(), 13'222'598'400u);
}

TEST(ReportVars, EveryPlaceholder) {
  ReportVars v;
  v.app_path = u"/opt/vt/velltarvik";
  v.module_path = u"/opt/vt/libplug.so";
  v.app_version = [] { return u"2.2.6"; };
  v.except_class = u"EAccessViolation";
  v.bug_report = u"REPORT";
  v.error_details = u"details";
  // The date is printed from the first three numbers and the time from the last four; the fourth
  // is not printed.
  v.local_now = {2026, 3, 4, 3, 5, 6, 7, 8};
  v.computer_name = [] { return u"host"; };
  v.os_text = [] { return u"Debian 12"; };
  // Echoes the requested id in hex, so the expected text shows which folder each placeholder asks
  // for: $10 for the desktop, $1a for the user's data and $23 for the common data.
  v.special_folder = [](int id) { return u"<" + IntToHexStrW(id, 0, u'0') + u">"; };
  std::u16string text =
      u"%appname%|%modname%|%appversion%|%modversion%|%exceptClass%|%exceptMsg%|%bugReport%|"
      u"%LF%|%date%|%time%|%datetime%|%computerName%|%os%|%errorDetails%|%desktop%|"
      u"%userappdata%|%commonappdata%";
  // No module version and no exception message have been set here, so these two come out as "?"
  // and "Unknown" instead of staying in the text as placeholders.
  ExpandReportVars(text, v);
  EXPECT_EQ(text,
            u"velltarvik|libplug.so|2.2.6|?|EAccessViolation|Unknown|REPORT|\r\n|2026-03-04|"
            u"05:06:07, 8ms|2026-03-04, 05:06:07, 8ms|host|Debian 12|details|<$10>|<$1a>|<$23>");
  std::u16string msg = u"%exceptMsg% %time%";
  v.except_message = u"Access violation";
  // Hours, minutes and seconds are padded to two digits but milliseconds are not: 8 gave "8ms"
  // above and 123 gives "123ms".
  v.local_now.milliseconds = 123;
  ExpandReportVars(msg, v);
  EXPECT_EQ(msg, u"Access violation 05:06:07, 123ms");
}

TEST(SpecialFolders, FollowTheXdgVariables) {
  vt::test::TempDir dir;
  const std::string config = dir.Path("config");
  std::filesystem::create_directory(config);
  // The desktop entry refers to $HOME, which has to be replaced with the value set below, not with
  // the home of whoever runs the test.
  dir.Write("config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EnvGuard env;
  env.Set("HOME", "/home/someone");
  env.Set("XDG_CONFIG_HOME", config.c_str());
  env.Set("XDG_CONFIG_DIRS", "/etc/xdg-one:/etc/xdg-two");
  env.Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(GetSpecialFolderPath(kFolderDesktop, false), u"/home/someone/Schreibtisch");
  // The second argument asks for a closing slash.
  EXPECT_EQ(GetSpecialFolderPath(kFolderAppData, true), base::FromUtf8(config + "/"));
  EXPECT_EQ(GetSpecialFolderPath(kFolderLocalAppData, false), u"/home/someone/.local/share");
  // Of the colon-separated list only the first folder is taken.
  EXPECT_EQ(GetSpecialFolderPath(kFolderCommonAppData, false), u"/etc/xdg-one");
  // An id that is not known falls back to the program folder.
  EXPECT_EQ(GetSpecialFolderPath(0x7777, true), ProgramFolder());
  // Without the variables the defaults apply: Desktop under HOME, as no user-dirs.dirs is found
  // any more, and /etc/xdg.
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("XDG_CONFIG_DIRS", nullptr);
  EXPECT_EQ(GetSpecialFolderPath(kFolderDesktop, false), u"/home/someone/Desktop");
  EXPECT_EQ(GetSpecialFolderPath(kFolderCommonAppData, true), u"/etc/xdg/");
}

TEST(TempFolder, MadePrivateAndCleared) {
  vt::test::TempDir dir;
  const std::string temp = dir.Path("");
  const std::u16string folder = QelTempFolderIn(temp, "prog");
  ASSERT_EQ(folder, base::FromUtf8(dir.Path("prog.qelExcept/")));
  struct stat st {};
  ASSERT_EQ(lstat(dir.Path("prog.qelExcept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opens the existing folder to everybody; the next call must accept it as its own and narrow it
  // to 0700 again.
  chmod(dir.Path("prog.qelExcept").c_str(), 0777);
  EXPECT_EQ(QelTempFolderIn(temp, "prog"), folder);
  ASSERT_EQ(lstat(dir.Path("prog.qelExcept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  dir.Write("prog.qelExcept/shot.png", "x");
  dir.Write("prog.qelExcept/report.zip", "y");
  // Removes the folder together with the files left in it.
  ClearQelTempFolderIn(temp, "prog");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("prog.qelExcept")));
}

TEST(TempFolder, RefusesASymbolicLinkPlantedInItsPlace) {
  vt::test::TempDir dir;
  std::filesystem::create_directory(dir.Path("elsewhere"));
  dir.Write("elsewhere/keep.txt", "precious");
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("prog.qelExcept"));
  // An empty result means refusal. Clearing must not follow the link either, or keep.txt would be
  // deleted; the link itself stays too.
  EXPECT_EQ(QelTempFolderIn(dir.Path(""), "prog"), u"");
  ClearQelTempFolderIn(dir.Path(""), "prog");
  EXPECT_EQ(dir.Read("elsewhere/keep.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("prog.qelExcept")));
}

TEST(TempFolder, RefusesAFolderOfAnotherUser) {
  // Only root may hand a folder to another user. Root could also delete the file in spite of its
  // permissions, so its survival shows that the owner is checked.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  vt::test::TempDir dir;
  std::filesystem::create_directory(dir.Path("prog.qelExcept"));
  dir.Write("prog.qelExcept/theirs.txt", "theirs");
  ASSERT_EQ(chown(dir.Path("prog.qelExcept").c_str(), 65534, 65534), 0);
  EXPECT_EQ(QelTempFolderIn(dir.Path(""), "prog"), u"");
  ClearQelTempFolderIn(dir.Path(""), "prog");
  EXPECT_EQ(dir.Read("prog.qelExcept/theirs.txt"), "theirs");
}

TEST(TempFolder, TheProgramsFolderUnderTheRuntimeFolder) {
  vt::test::TempDir dir;
  EnvGuard env;
  env.Set("XDG_RUNTIME_DIR", dir.Path("").c_str());
  // The folder is named after the executable with ".qelExcept" added.
  EXPECT_EQ(GetQelTempFolder(), base::FromUtf8(dir.Path("test_crash_core.qelExcept/")));
  ClearQelTempFolder();
  EXPECT_FALSE(std::filesystem::exists(dir.Path("test_crash_core.qelExcept")));
}

// A shared temp folder is never used: another user could take the folder's name there first.
TEST(TempFolder, NeverInASharedFolderButInTheUsersStateHome) {
  vt::test::TempDir dir;
  EnvGuard env;
  env.Set("XDG_RUNTIME_DIR", nullptr);
  // Set to show that TMPDIR is not followed, even with no runtime folder to use.
  env.Set("TMPDIR", "/tmp");
  env.Set("XDG_STATE_HOME", dir.Path("state").c_str());
  const std::string expected = dir.Path("state/velltarvik/test_crash_core.qelExcept/");
  EXPECT_EQ(GetQelTempFolder(), base::FromUtf8(expected));
  // The same directory now serves as a runtime folder that others may write to, so it is passed
  // over and the state home is used again.
  chmod(dir.Path("").c_str(), 0777);
  env.Set("XDG_RUNTIME_DIR", dir.Path("").c_str());
  EXPECT_EQ(GetQelTempFolder(), base::FromUtf8(expected)) << "a runtime folder others may write";
  // Takes no path, so it has to run while the environment still points into this directory.
  ClearQelTempFolder();
  EXPECT_FALSE(std::filesystem::exists(expected));
  chmod(dir.Path("").c_str(), 0700);
}

void CheckDisplayNamesOfAFreshThread() {
  const uint32_t me = CurrentThreadId();
  const std::u16string hex = CardToHexStrW(me, 1, u'0');
  EXPECT_EQ(ThreadDisplayName(me, false), u"thread " + hex);
  NameThread(me, u"worker");
  EXPECT_EQ(ThreadDisplayName(me, false), u"worker (" + hex + u")");
  ThreadNameUpdate update;
  // A name of "-" hides the thread: the display name is empty when the second argument is false,
  // and falls back to the id and the class when it is true.
  update.name = u"-";
  update.class_name = u"TScanThread";
  SetThreadNameEntry(me, update);
  EXPECT_EQ(ThreadDisplayName(me, false), u"");
  EXPECT_EQ(ThreadDisplayName(me, true), u"thread " + hex + u" (TScanThread)");
  // A name of the crash handler's own threads is hidden in the same way, though it is not "-".
  NameThread(me, u"qelExcept - HandleExceptionThread");
  EXPECT_EQ(ThreadDisplayName(me, false), u"");
  // Values not given are taken over.
  ThreadNameUpdate creator;
  creator.creating_thread = 42;
  creator.creation_address = 0x1234;
  SetThreadNameEntry(me, creator);
  const auto entry = FindThreadNameEntry(me);
  ASSERT_TRUE(entry);
  // The variant with a time limit must find the same entry when nobody holds the table for long.
  const auto within = FindThreadNameEntryWithin(me, std::chrono::milliseconds(50));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->creation_address, entry->creation_address);
  EXPECT_EQ(entry->name, u"qelExcept - HandleExceptionThread");
  EXPECT_EQ(entry->class_name, u"TScanThread");
  EXPECT_EQ(entry->creating_thread, 42u);
  EXPECT_EQ(entry->creation_address, 0x1234u);
}

TEST(ThreadNames, AThreadOnlyTheSystemKnowsShowsTheSystemsName) {
  std::thread library_thread([] {
    const uint32_t me = CurrentThreadId();
    const std::u16string hex = CardToHexStrW(me, 1, u'0');
    // A new Linux thread inherits the name of the thread that started it, which says nothing about
    // it and is therefore reported as no name.
    EXPECT_EQ(SystemThreadName(me), u"");  // still the program's name
    pthread_setname_np(pthread_self(), "gmain");
    EXPECT_EQ(SystemThreadName(me), u"gmain");
    EXPECT_EQ(ThreadDisplayName(me, false), u"gmain (" + hex + u")");
    NameThread(me, u"worker");  // the program's own name wins
    EXPECT_EQ(ThreadDisplayName(me, false), u"worker (" + hex + u")");
    SetThreadNameEntry(me, {});
  });
  library_thread.join();
}

TEST(ThreadNames, ThreadedDisplayNames) {
  std::thread fresh(CheckDisplayNamesOfAFreshThread);  // a thread nobody has named yet
  fresh.join();
}

TEST(ThreadNames, ThreadedEndedThreadIsPruned) {
  uint32_t ended = 0;
  // The id is written in the thread and read only after join, so it needs no lock.
  std::thread t([&] {
    ended = CurrentThreadId();
    NameThread(ended, u"short-lived");
  });
  t.join();
  ASSERT_TRUE(FindThreadNameEntry(ended));  // kept until the next update
  // The next update prunes it.
  NameThread(CurrentThreadId(), u"main");
  // Naming the main thread was enough to drop the ended one; its display name is the bare id
  // again.
  EXPECT_FALSE(FindThreadNameEntry(ended));
  EXPECT_EQ(ThreadDisplayName(ended, false), u"thread " + CardToHexStrW(ended, 1, u'0'));
  const auto threads = EnumProcessThreads();
  EXPECT_NE(std::find(threads.begin(), threads.end(), CurrentThreadId()), threads.end());
  EXPECT_EQ(std::find(threads.begin(), threads.end(), ended), threads.end());
}

}  // namespace
}  // namespace vt::crash
