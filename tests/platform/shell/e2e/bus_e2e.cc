// The file manager calls end to end on a private session bus (run under dbus-run-session): the
// calls go out through GDBus's client started as the desktop user, and a recording stand-in
// for the file manager and the portal (file_manager_standin.cc) receives them with the items'
// addresses. Exits non-zero on the first failed check.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/file_uri.h"
#include "platform/shell/desktop_user.h"
#include "platform/shell/file_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace vt::shell;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits up to ten seconds for `path` to hold `text`.
bool Await(const fs::path& path, const std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    if (Read(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Bus calls run for real; a program that opens an item (the fallback that opens a folder) is
// recorded rather than started, so nothing opens on the machine running the test.
class RecordingLauncher : public Launcher {
 public:
  RecordingLauncher() { SetLauncher(this); }
  ~RecordingLauncher() override { SetLauncher(nullptr); }
  bool Launch(const SpawnCommand& command) override {
    launched.push_back(command.argv);
    return true;
  }
  bool Follow(const SpawnCommand& command, Ended ended) override {
    launched.push_back(command.argv);
    ended(0);
    return true;
  }
  // So is `gio open` of a folder, which opens it with its default application.
  std::optional<int> Run(const SpawnCommand& command, int timeout_ms) override {
    if (command.argv.empty() || command.argv[0] != "gio") return RunToEnd(command, timeout_ms);
    launched.push_back(command.argv);
    return 0;
  }
  std::vector<std::vector<std::string>> launched;
};

// Whether an action heard through its callback opened the item (every answer here comes at once).
bool OpenedBy(void (*action)(const DesktopUser&, std::string_view, vt::shell::Opened),
              const DesktopUser& user, const std::string& path) {
  bool result = false;
  action(user, path, [&](bool opened) { result = opened; });
  return result;
}

}  // namespace

int main() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    std::printf("FAIL no session bus: run under dbus-run-session\n");
    return 1;
  }
  char pattern[] = "/tmp/vt-bus-e2e-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "My Folder");
  const std::string file = (dir / "My Folder" / "a b#%\xC3\xA9.txt").string();
  std::ofstream(file) << "x";
  const std::string folder = (dir / "My Folder").string();

  // The desktop user is the one running the test; the session is the private one.
  std::optional<DesktopUser> user = DesktopUserById(::getuid());
  if (!user) return 1;
  user->home = (dir / "home").string();
  user->bus_address = bus;
  RecordingLauncher launcher;

  // Nobody answers yet: properties fail, and showing an item opens its folder instead.
  Check(!ShowItemProperties(*user, file), "properties fail where no file manager answers");
  Check(OpenedBy(&ShowInFolder, *user, file) && launcher.launched.size() == 1 &&
            launcher.launched[0].back() == folder,
        "show in folder falls back to opening the folder");

  const fs::path log = dir / "calls.log";
  pid_t standin = ::fork();
  if (standin == 0) {
    ::execl(VT_STANDIN, VT_STANDIN, log.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Check(Await(log, "ready\n"), "the stand-in owns its names");

  Check(OpenedBy(&ShowInFolder, *user, file), "ShowItems answered");
  Check(ShowItemProperties(*user, folder), "ShowItemProperties answered");
  Check(OpenedBy(&OpenWithChooser, *user, file), "OpenURI answered");
  Check(launcher.launched.size() == 1, "no fallback ran once the file manager answered");
  const std::string expected = "ready\nShowItems " + vt::base::FileUri(file) +
                               "\nShowItemProperties " + vt::base::FileUri(folder) + "\nOpenURI " +
                               vt::base::FileUri(file) + " ask\n";
  Await(log, " ask\n");
  std::string got = Read(log);
  Check(got == expected, "the calls carry the items' addresses:\n" + got);
  Check(vt::base::FileUri(file).ends_with("/My%20Folder/a%20b%23%25%C3%A9.txt"),
        "the address escapes blanks, '#', '%' and non-ASCII");

  ::kill(standin, SIGTERM);
  ::waitpid(standin, nullptr, 0);
  fs::remove_all(dir);
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
