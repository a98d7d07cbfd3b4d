#include "platform/shell/trash.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>

#include "base/file_uri.h"
#include "base/temp_dir.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

// A temporary home and a folder of items beside it, all belonging to the user who trashes
// them: "nobody" when the test runs as root (the trash then runs in a child that has become
// nobody, as the program runs as its user), else the test's own user.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uid_ = ::geteuid() == 0 ? 65534 : ::geteuid();
    gid_ = ::geteuid() == 0 ? 65534 : ::getegid();
    fs::create_directories(dir_.Path() / "home");
    fs::create_directories(dir_.Path() / "docs");
    Own(dir_.Path());
  }
  void TearDown() override {
    // Let the temporary folder go, whatever a test left read-only.
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
      if (e.is_directory()) ::chmod(e.path().c_str(), 0700);
  }

  void Own(const fs::path& path) {
    if (::geteuid() != 0) return;
    (void)!::chown(path.c_str(), uid_, gid_);
    if (fs::is_directory(path))
      for (const auto& e : fs::recursive_directory_iterator(path))
        (void)!::lchown(e.path().c_str(), uid_, gid_);
  }
  std::string Make(const std::string& name, const std::string& bytes = "data") {
    dir_.Write(name, bytes);
    Own(dir_.Path(name));
    return dir_.Path(name);
  }
  std::vector<TrashResult> Trash(const std::vector<std::string>& paths) {
    auto trash = [&] {
      return MoveToTrash(paths, [this](uid_t uid) -> std::optional<DesktopUser> {
        std::optional<DesktopUser> user = DesktopUserById(uid);
        if (user) user->home = dir_.Path("home");
        return uid == uid_ ? user : std::nullopt;
      });
    };
    if (::geteuid() != 0) return trash();
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
          ::setresuid(uid_, uid_, uid_) != 0)
        ::_exit(1);
      std::vector<TrashResult> results = trash();
      ssize_t size = static_cast<ssize_t>(results.size() * sizeof(TrashResult));
      ::_exit(::write(pipe_fds[1], results.data(), size) == size ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::vector<TrashResult> results(paths.size(), TrashResult::Refused);
    ssize_t size = static_cast<ssize_t>(results.size() * sizeof(TrashResult));
    EXPECT_EQ(::read(pipe_fds[0], results.data(), size), size);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return results;
  }
  fs::path TrashDir() const { return dir_.Path() / "home/.local/share/Trash"; }
  std::string Info(const std::string& name) const {
    return dir_.Read("home/.local/share/Trash/info/" + name + ".trashinfo");
  }

  test::TempDir dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(TrashTest, MovesTheItemAndWritesItsTrashInfoWithEscapedPathAndDate) {
  std::string path = Make("docs/a b#%\xC3\xA9.txt", "hello");
  fs::create_directories(dir_.Path() / "docs/sub folder");
  Own(dir_.Path() / "docs/sub folder");
  std::string folder = dir_.Path("docs/sub folder");
  std::time_t before = std::time(nullptr);
  EXPECT_EQ(Trash({path, folder}),
            (std::vector<TrashResult>{TrashResult::Trashed, TrashResult::Trashed}));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(dir_.Read("home/.local/share/Trash/files/a b#%\xC3\xA9.txt"), "hello");
  EXPECT_TRUE(fs::is_directory(TrashDir() / "files/sub folder"));

  std::string info = Info("a b#%\xC3\xA9.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      info, m,
      std::regex("\\[Trash "
                 "Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
      << info;
  EXPECT_EQ("file://" + m[1].str(), base::FileUri(path));
  EXPECT_NE(m[1].str().find("a%20b%23%25%C3%A9.txt"), std::string::npos);
  std::tm tm{};
  ASSERT_TRUE(strptime(m[2].str().c_str(), "%Y-%m-%dT%H:%M:%S", &tm));
  tm.tm_isdst = -1;
  std::time_t when = std::mktime(&tm);  // the date is on the local clock
  EXPECT_GE(when, before - 1);
  EXPECT_LE(when, std::time(nullptr) + 1);
  // What lands in the trash belongs to the one who moved it.
  struct stat st;
  ASSERT_EQ(::stat((TrashDir() / "info").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid_);
}

TEST_F(TrashTest, ANameAlreadyInTheTrashGetsANewOne) {
  fs::create_directories(dir_.Path() / "docs/other");
  Own(dir_.Path() / "docs/other");
  std::string first = Make("docs/report.txt", "one");
  ASSERT_EQ(Trash({first}), std::vector<TrashResult>{TrashResult::Trashed});
  std::string second = Make("docs/other/report.txt", "two");
  ASSERT_EQ(Trash({second}), std::vector<TrashResult>{TrashResult::Trashed});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(TrashDir() / "files"))
    names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(dir_.Read("home/.local/share/Trash/files/report.txt"), "one");
  std::string renamed = names[0] == "report.txt" ? names[1] : names[0];
  EXPECT_EQ(dir_.Read("home/.local/share/Trash/files/" + renamed), "two");
  EXPECT_NE(Info(renamed).find("docs/other/report.txt"), std::string::npos);
}

TEST_F(TrashTest, WhatCannotBeTrashedStaysAsItWas) {
  fs::create_directories(dir_.Path() / "docs/locked");
  Own(dir_.Path() / "docs/locked");
  std::string kept = Make("docs/locked/kept.txt", "keep me");
  ::chmod(kept.c_str(), 0444);
  ::chmod(dir_.Path("docs/locked").c_str(), 0555);
  struct stat before;
  ASSERT_EQ(::lstat(kept.c_str(), &before), 0);
  std::string fine = Make("docs/fine.txt");
  std::vector<TrashResult> results =
      Trash({dir_.Path("docs/missing.txt"), kept, "sdb1:/Photos/x.jpg", fine});
  EXPECT_EQ(results, (std::vector<TrashResult>{TrashResult::Missing, TrashResult::Failed,
                                               TrashResult::NotMounted, TrashResult::Trashed}));
  // The refused file keeps its place, mode and contents: nothing was changed to make it go.
  struct stat after;
  ASSERT_EQ(::lstat(kept.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(dir_.Read("docs/locked/kept.txt"), "keep me");
}

// Another user's item in a folder whose sticky bit guards it is not the user's to move: it
// stays, and nothing runs as its owner.
TEST_F(TrashTest, AnotherUsersItemStaysWhereTheUserMayNotMoveIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own an item as another user";
  dir_.Write("docs/roots.txt", "r");
  ASSERT_EQ(::chown(dir_.Path("docs").c_str(), 0, 0), 0);  // a shared folder, as /tmp is
  ::chmod(dir_.Path("docs").c_str(), 01777);
  EXPECT_EQ(Trash({dir_.Path("docs/roots.txt")}), std::vector<TrashResult>{TrashResult::Failed});
  EXPECT_TRUE(fs::exists(dir_.Path("docs/roots.txt")));
  EXPECT_FALSE(fs::exists(TrashDir() / "files/roots.txt"));
}

TEST(TrashAsRoot, ARootProcessMovesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  test::TempDir dir;
  dir.Write("x.txt", "x");
  EXPECT_EQ(MoveToTrash({dir.Path("x.txt")}), std::vector<TrashResult>{TrashResult::Refused});
  EXPECT_TRUE(fs::exists(dir.Path("x.txt")));
}

TEST(TrashCommands, RunGioTrashAsTheOwnerOnLocalFilesOnly) {
  DesktopUser ada{1000, 1000, {1000}, "ada", "/home/ada", "/run/user/1000", "unix:path=/x"};
  SpawnCommand c = TrashCommand(ada, {"/home/ada/-a.txt", "/media/usb/b"});
  EXPECT_EQ(c.argv,
            (std::vector<std::string>{"gio", "trash", "--", "/home/ada/-a.txt", "/media/usb/b"}));
  EXPECT_NE(std::find(c.env.begin(), c.env.end(), "HOME=/home/ada"), c.env.end());
  EXPECT_NE(std::find(c.env.begin(), c.env.end(), "GIO_USE_VFS=local"), c.env.end());
  if (::geteuid() == 0) {
    EXPECT_EQ(c.as->uid, 1000u);
  }
}

}  // namespace
}  // namespace vt::shell
