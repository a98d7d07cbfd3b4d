// Mounted images end to end: an NTFS image mounted through a loop device with ntfs-3g, and a FAT
// image mounted through a loop device (by the kernel's vfat driver where the machine has one,
// else by the FUSE driver fusefat). The real program, on a private Xvfb, lists the loop device,
// indexes it and follows the mount: files created, renamed and deleted there show in each new
// search, which the test starts by handing the running window a keyword as another program would
// (WM_COPYDATA through the window registry). The delay from each change to the first search that
// shows it is printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "platform/shell/window_registry.h"
#include "support/program_process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vt::test::ReadFile;

namespace {

bool Shell(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// What a command prints, without its last line end.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A loop device on an image, mounted on a folder; taken down again in reverse.
class LoopMount {
 public:
  ~LoopMount() {
    if (mounted_) {
      for (int i = 0; i < 50 && !Shell("umount '" + folder_ + "'"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!device_.empty()) Shell("losetup -d " + device_);
  }
  bool Attach(const std::string& image) {
    device_ = Output("losetup -f --show '" + image + "' 2>/dev/null");
    return device_.rfind("/dev/loop", 0) == 0;
  }
  // Tries each mount command in turn ("DEV" and "DIR" stand for the device and the folder);
  // returns the one that worked, or an empty text.
  std::string Mount(const std::string& folder, const std::vector<std::string>& commands) {
    folder_ = folder;
    fs::create_directories(folder);
    for (std::string c : commands) {
      std::string command = c;
      for (size_t at; (at = command.find("DEV")) != std::string::npos;)
        command.replace(at, 3, device_);
      for (size_t at; (at = command.find("DIR")) != std::string::npos;)
        command.replace(at, 3, "'" + folder + "'");
      if (Shell(command)) {
        mounted_ = true;
        return c;
      }
    }
    return {};
  }
  const std::string& Device() const { return device_; }

 private:
  std::string device_, folder_;
  bool mounted_ = false;
};

// The program with its language files in a folder of its own, started on the display with a
// keyword; its debug output (every search's rows) goes to a log.
class Program {
 public:
  Program(const vt::test::TempDir& dir, const std::string& keyword) : log_(dir.Path("run.log")) {
    fs::create_directories(dir.Path("program/Languages"));
    std::string program = dir.Path("program/velltarvik");
    fs::copy_file(VT_PROGRAM, program);
    for (const auto& e : fs::directory_iterator(VT_LANGUAGES))
      fs::copy_file(e.path(), dir.Path("program/Languages/" + e.path().filename().string()));
    vt::test::UsePrivateFolders(dir);
    setenv("VT_DEBUG_OUTPUT", "1", 1);
    unsetenv("VT_DISK_IMAGES");
    pid_ = fork();
    if (pid_ == 0) {
      FILE* out = std::freopen(log_.c_str(), "w", stderr);
      (void)out;
      execl(program.c_str(), program.c_str(), keyword.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // Searches already finished.
  int Searches() const { return Count(ReadFile(log_)); }

  // The rows of search number `n` (from 1) once it has finished and all its rows are written, as
  // "path<TAB>name"; false when that has not happened within `ms`.
  bool Rows(int n, int ms, std::set<std::string>& rows) const {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
      if (vt::test::SearchRows(ReadFile(log_), n, rows)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return false;
  }

  // Hands the running window `keyword`, as a second program would.
  static bool Search(const std::string& keyword) {
    vt::shell::WindowRequest request;
    request.kind = vt::shell::RequestKind::CopyData;
    for (char c : keyword + '\0') request.bytes += {c, '\0'};
    return vt::shell::SendWindowRequest({u"TFrmRSMain", u"Vell Tarvik"}, request);
  }

  std::string Log() const { return ReadFile(log_); }

 private:
  static constexpr char kFinished[] = "search finished: ";

  static int Count(const std::string& log) {
    int n = 0;
    for (size_t at = log.find(kFinished); at != std::string::npos; at = log.find(kFinished, at + 1))
      ++n;
    return n;
  }

  std::string log_;
  pid_t pid_ = -1;
};

struct Kind {
  const char* name;
  const char* make;  // shell command making IMG
  std::vector<std::string> mounts;
};

class LoopMountTest : public ::testing::TestWithParam<Kind> {};

// Searches again and again until the rows of a new search show `present` and not `absent`;
// returns the milliseconds from `since`, or -1 after 15 s.
long SearchUntil(const Program& program, const std::string& present, const std::string& absent,
                 Clock::time_point since) {
  auto end = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < end) {
    int n = program.Searches() + 1;
    if (!Program::Search("vtloop*")) return -1;
    std::set<std::string> rows;
    if (!program.Rows(n, 5000, rows)) continue;
    bool shows = present.empty() || rows.count(present);
    bool hides = absent.empty() || !rows.count(absent);
    if (shows && hides) {
      return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since)
                      .count());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST_P(LoopMountTest, AMountedImageIsListedIndexedAndFollowed) {
  const Kind& kind = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  if (!fs::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
  vt::test::TempDir dir;
  std::string image = dir.Path("vtloop.img");
  std::string make = kind.make;
  for (size_t at; (at = make.find("IMG")) != std::string::npos;)
    make.replace(at, 3, "'" + image + "'");
  ASSERT_TRUE(Shell(make)) << make;
  {
    LoopMount loop;
    if (!loop.Attach(image)) GTEST_SKIP() << "losetup cannot attach an image here";
    std::string mnt = dir.Path("mnt");
    std::string how = loop.Mount(mnt, kind.mounts);
    if (how.empty()) {
      GTEST_SKIP() << "this machine cannot mount " << kind.name
                   << ": the kernel has no driver for it and no FUSE driver works here";
    }
    std::printf("%s mounted with: %s\n", kind.name, how.c_str());

    vt::test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Start("1024x700x24"));
    Program program(dir, "vtloop*");
    std::set<std::string> rows;
    ASSERT_TRUE(program.Rows(1, 30000, rows)) << program.Log();
    // The program lists every loop device of the machine: another run of this test may have
    // one mounted at the same time. Only the rows on our own mount count.
    std::erase_if(rows, [&](const std::string& r) { return r.rfind(mnt + "/", 0) != 0; });
    EXPECT_EQ(rows, (std::set<std::string>{mnt + "/Docs/\tvtloop_old.txt"})) << program.Log();

    // Each change shows in a new search: a file created, renamed, deleted, and a folder
    // created with a file in it, renamed and deleted with it.
    const std::string docs = mnt + "/Docs/";
    struct Step {
      const char* what;
      std::string command, present, absent;
    };
    const Step steps[] = {
        {"create", "echo new > '" + docs + "vtloop_new.txt'", docs + "\tvtloop_new.txt", ""},
        {"rename", "mv '" + docs + "vtloop_new.txt' '" + docs + "vtloop_renamed.txt'",
         docs + "\tvtloop_renamed.txt", docs + "\tvtloop_new.txt"},
        {"delete", "rm '" + docs + "vtloop_renamed.txt'", "", docs + "\tvtloop_renamed.txt"},
        {"create folder", "mkdir '" + mnt + "/vtloop_dir' && echo x > '" + mnt + "/vtloop_dir/vtloop_in.txt'",
         mnt + "/vtloop_dir/\tvtloop_in.txt", ""},
        {"rename folder", "mv '" + mnt + "/vtloop_dir' '" + mnt + "/vtloop_moved'",
         mnt + "/vtloop_moved/\tvtloop_in.txt", mnt + "/vtloop_dir/\tvtloop_in.txt"},
        {"delete folder", "rm -r '" + mnt + "/vtloop_moved'", "",
         mnt + "/vtloop_moved/\tvtloop_in.txt"},
    };
    for (const Step& step : steps) {
      ASSERT_TRUE(Shell(step.command)) << step.command;
      long ms = SearchUntil(program, step.present, step.absent, Clock::now());
      EXPECT_GE(ms, 0) << kind.name << ": " << step.what << " never showed\n" << program.Log();
      std::printf("%s: %s showed after %ld ms\n", kind.name, step.what, ms);
    }
  }
}

// mkfs and the fixture maker write the images without mounting anything.
INSTANTIATE_TEST_SUITE_P(
    Images, LoopMountTest,
    ::testing::Values(
        Kind{"NTFS",
             "truncate -s 16M IMG && mkntfs -F -Q -q -s 512 IMG && printf "
             "'mkdir\\t/Docs\\nfile\\t/Docs/vtloop_old.txt\\t10\\n' | " VT_NTFS_FIXTURE " IMG",
             {"ntfs-3g DEV DIR"}},
        Kind{"FAT",
             "truncate -s 16M IMG && mkfs.fat -F 16 IMG && mmd -i IMG ::/Docs && echo old | "
             "mcopy -i IMG - ::/Docs/vtloop_old.txt",
             // fusefat names the device it serves only when told to (fsname).
             {"mount -t vfat DEV DIR", "fusefat -o rw+,fsname=DEV DEV DIR"}}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
