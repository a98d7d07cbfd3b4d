#include "platform/shell/trash.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/file_uri.h"
#include "base/temp_dir.h"
#include "platform/shell/recording_launcher.h"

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
  // The results, and in `why` the reason MoveToTrash gives.
  std::vector<TrashResult> Trash(const std::vector<std::string>& paths,
                                 std::string* why = nullptr) {
    std::string reason;
    auto trash = [&] {
      return MoveToTrash(
          paths,
          [this](uid_t uid) -> std::optional<DesktopUser> {
            std::optional<DesktopUser> user = DesktopUserById(uid);
            if (user) user->home = dir_.Path("home");
            return uid == uid_ ? user : std::nullopt;
          },
          &reason);
    };
    if (::geteuid() != 0) {
      std::vector<TrashResult> results = trash();
      if (why) *why = reason;
      return results;
    }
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
      const bool sent =
          ::write(pipe_fds[1], results.data(), size) == size &&
          ::write(pipe_fds[1], reason.data(), reason.size()) == static_cast<ssize_t>(reason.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::vector<TrashResult> results(paths.size(), TrashResult::Refused);
    ssize_t size = static_cast<ssize_t>(results.size() * sizeof(TrashResult));
    EXPECT_EQ(::read(pipe_fds[0], results.data(), size), size);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, n);
    if (why) *why = reason;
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

// A volume that root mounted through ntfs-3g shows every item as root's, so GIO's trash finds
// no trash folder of the user's own at its top and will not make one.
class RootMountedVolumeTrash : public TrashTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the volume needs root";
    TrashTest::SetUp();
    vol_ = dir_.Path() / "vol";
    fs::create_directories(vol_);
    const std::string image = dir_.Path("ntfs.img");
    ASSERT_TRUE(Quiet("truncate -s 4M '" + image + "' && mkntfs -F -f -q '" + image + "'"));
    ASSERT_TRUE(Quiet("ntfs-3g '" + image + "' '" + vol_.string() + "'"));
    mounted_ = true;
    std::ofstream(vol_ / "a.txt") << "a";
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_TRUE(Quiet("umount '" + vol_.string() + "'"));
    }
    if (::geteuid() == 0) TrashTest::TearDown();
  }
  static bool Quiet(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
  }
  fs::path VolumeTrash() const { return vol_ / (".Trash-" + std::to_string(uid_)); }

  fs::path vol_;
  bool mounted_ = false;
};

// The user hears the system's reason, and the item stays.
TEST_F(RootMountedVolumeTrash, TheSystemsReasonIsKept) {
  std::string why;
  EXPECT_EQ(Trash({(vol_ / "a.txt").string()}, &why),
            std::vector<TrashResult>{TrashResult::Failed});
  EXPECT_TRUE(why.starts_with("Unable to find or create trash directory")) << why;
  EXPECT_EQ(why.find("gio:"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(vol_ / "a.txt"));
  EXPECT_FALSE(fs::exists(VolumeTrash()));
}

// A GIO that made the volume's trash folder before it gave up (as one did on a user's ntfs-3g
// volume): the folder goes again only when this attempt made it and left it empty.
class TrashFolderMaker : public testing::RecordingLauncher {
 public:
  std::optional<int> Run(const SpawnCommand& command, int timeout_ms) override {
    RecordingLauncher::Run(command, timeout_ms);
    for (const fs::path& folder : make) fs::create_directories(folder);
    const std::string line = "gio: file:///x: Unable to find or create trash directory\n";
    EXPECT_EQ(::write(command.stderr_fd, line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    return 1;
  }
  std::vector<fs::path> make;
};

TEST_F(RootMountedVolumeTrash, OnlyAnEmptyTrashFolderThisAttemptMadeIsRemoved) {
  const struct {
    const char* name;
    bool there_before;
    bool filled;  // the attempt left something in it
    bool stays;
  } cases[] = {
      {"made and left empty", false, false, false},
      {"there before", true, false, true},
      {"made and filled", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.there_before) fs::create_directories(VolumeTrash());
    TrashFolderMaker gio;
    gio.make = {c.filled ? VolumeTrash() / "files" : VolumeTrash()};
    std::string why;
    EXPECT_EQ(Trash({(vol_ / "a.txt").string()}, &why),
              std::vector<TrashResult>{TrashResult::Failed});
    EXPECT_EQ(why, "Unable to find or create trash directory");
    EXPECT_EQ(fs::exists(VolumeTrash()), c.stays);
    fs::remove_all(VolumeTrash());
  }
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
