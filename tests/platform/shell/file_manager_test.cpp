/*
 * Checks how the shell actions reach the desktop: gdbus calls to the file manager or the portal
 * first, then "gio open" and xdg-open as fallbacks. One group of tests compares the command lines
 * themselves. The other runs whole actions with a RecordingLauncher, whose table of exit statuses
 * decides how far down the fallbacks an action goes. Each case there is an ActionCase that Check
 * runs, comparing the result and the order of the commands tried.
 */
#include "platform/shell/file_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "recording_launcher.h"

namespace vt::shell {
namespace {

using testing::RecordingLauncher;

// A made-up user, given in full, so the tests need no such account on the machine.
const DesktopUser kAda{
    1000, 1000, {1000, 24}, "ada", "/home/ada", "/run/user/1000", "unix:path=/run/user/1000/bus"};

// The fixed part fills argv[0] to argv[10], with the method last, so the call's own arguments
// start at argv[11]. The tests below index by these positions.
std::vector<std::string> Call(const char* dest, const char* object, const char* method,
                              std::vector<std::string> args) {
  std::vector<std::string> argv = {"gdbus", "call",     "--session", "--timeout",
                                   "10",    "--dest",   dest,        "--object-path",
                                   object,  "--method", method};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Every command runs as the desktop user with that user's bus, never as root.
void ExpectRunsAsAda(const SpawnCommand& c) {
  EXPECT_NE(std::find(c.env.begin(), c.env.end(),
                      "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"),
            c.env.end());
  EXPECT_EQ(c.dir, "/home/ada");
  if (::geteuid() == 0) {
    // A failed ASSERT leaves only this helper, not the calling test; it guards the dereference in
    // the next line.
    ASSERT_TRUE(c.as);
    EXPECT_EQ(*c.as, (Credentials{1000, 1000, {1000, 24}}));
  } else {
    // Only root has to change to the desktop user, so otherwise the command carries no
    // credentials.
    EXPECT_FALSE(c.as);
  }
}

TEST(FileManagerCommands, CallTheFileManagerAndThePortalWithTheItemsAddress) {
  const std::string uri = "file:///home/ada/My%20Files/r%C3%A9sum%C3%A9%23.txt";
  SpawnCommand show = FileManagerCommand(kAda, "ShowItems", uri);
  // gdbus reads its arguments as GVariant text, hence the quotes and brackets inside the strings:
  // a list with one address, then an empty string.
  EXPECT_EQ(show.argv, Call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                            "org.freedesktop.FileManager1.ShowItems", {"['" + uri + "']", "''"}));
  SpawnCommand props = FileManagerCommand(kAda, "ShowItemProperties", uri);
  EXPECT_EQ(props.argv[10], "org.freedesktop.FileManager1.ShowItemProperties");
  SpawnCommand portal = PortalOpenCommand(kAda, uri);
  EXPECT_EQ(portal.argv, Call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                              "org.freedesktop.portal.OpenURI.OpenURI",
                              {"''", "'" + uri + "'", "{'ask': <true>}"}));
  // gio gets the plain path, not the address, and "--" keeps it from being read as an option.
  SpawnCommand gio = GioOpenCommand(kAda, "/home/ada/-n.txt");
  EXPECT_EQ(gio.argv, (std::vector<std::string>{"gio", "open", "--", "/home/ada/-n.txt"}));
  for (const SpawnCommand* c : {&show, &props, &portal, &gio}) ExpectRunsAsAda(*c);
  // A text that could end the quoted string is never passed on.
  EXPECT_EQ(FileManagerCommand(kAda, "ShowItems", "file:///a'b").argv[11], "@as []");
}

TEST(FileManagerCommands, ParentFolderOfAPath) {
  // A slash at the end does not count as a level: /home/ada/docs/ gives /home/ada. The root is its
  // own parent.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ada/a.txt", "/home/ada"}, {"/home/ada/docs/", "/home/ada"}, {"/a", "/"}, {"/", "/"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(ParentFolder(path), parent) << path;
}

struct ActionCase {
  const char* name;
  // A command not listed here fails with status 1, so an empty map means that nothing answers.
  std::map<std::string, int> status;  // by bus method or program
  bool result;
  std::vector<std::string> tried;  // the method or program of each command, in order
};

// Shortens a command for comparison. A bus call becomes its method name, anything else its program
// and last argument: "gio open -- /home/ada" becomes "gio /home/ada".
std::string WhatRan(const SpawnCommand& c) {
  for (size_t i = 0; i + 1 < c.argv.size(); ++i)
    if (c.argv[i] == "--method") return c.argv[i + 1];
  return c.argv.size() > 1 ? c.argv[0] + " " + c.argv.back() : c.argv[0];
}

void Check(const ActionCase& c,
           const std::function<bool(const DesktopUser&, std::string_view)>& action) {
  SCOPED_TRACE(c.name);
  // Made anew for each case, so the recorded commands start out empty. It must exist before the
  // action runs, since its constructor installs it as the launcher.
  RecordingLauncher launcher;
  launcher.status = c.status;
  EXPECT_EQ(action(kAda, "/home/ada/a b.txt"), c.result);
  std::vector<std::string> tried;
  for (const SpawnCommand& command : launcher.commands) {
    tried.push_back(WhatRan(command));
    ExpectRunsAsAda(command);
  }
  EXPECT_EQ(tried, c.tried);
}

// An action whose end is heard through `opened` (the launcher answers at once), as a result.
bool Result(void (*action)(const DesktopUser&, std::string_view, Opened), const DesktopUser& user,
            std::string_view path) {
  // Empty until the callback runs, which tells an action that never reported from one that
  // reported false. The callback holds a reference to this local, so it must run before Result
  // returns.
  std::optional<bool> result;
  action(user, path, [&](bool opened) { result = opened; });
  EXPECT_TRUE(result.has_value());
  return result.value_or(false);
}

TEST(FileManagerActions, ShowInFolderFallsBackToOpeningTheFolder) {
  const char* show = "org.freedesktop.FileManager1.ShowItems";
  // The last row gives xdg-open a status of 0 and still expects false: the folder is opened
  // through gio alone.
  const ActionCase cases[] = {
      {"file manager answers", {{show, 0}}, true, {show}},
      {"no file manager", {{"gio", 0}}, true, {show, "gio /home/ada"}},
      // Both answer at once: nothing is left running that could still open the folder.
      {"nothing opens the folder", {{"xdg-open", 0}}, false, {show, "gio /home/ada"}},
  };
  for (const ActionCase& c : cases)
    Check(c, [](auto& user, auto path) { return Result(&ShowInFolder, user, path); });
}

TEST(FileManagerActions, PropertiesFailWhereNoFileManagerAnswers) {
  const char* props = "org.freedesktop.FileManager1.ShowItemProperties";
  // Properties have no fallback, so both rows try the same single call and differ only in its
  // status.
  const ActionCase cases[] = {
      {"file manager answers", {{props, 0}}, true, {props}},
      {"no file manager", {}, false, {props}},
  };
  for (const ActionCase& c : cases)
    Check(c, [](auto& user, auto path) { return ShowItemProperties(user, path); });
}

TEST(FileManagerActions, OpenAsksThroughThePortalThenTakesTheDefaultApplication) {
  const char* portal = "org.freedesktop.portal.OpenURI.OpenURI";
  // Going down the rows, the first program to succeed comes one step later, and the list of tried
  // commands grows by one. The last row tries the same three, and all of them fail.
  const ActionCase cases[] = {
      {"portal answers", {{portal, 0}}, true, {portal}},
      {"gio opens", {{"gio", 0}}, true, {portal, "gio /home/ada/a b.txt"}},
      {"xdg-open last",
       {{"xdg-open", 0}},
       true,
       {portal, "gio /home/ada/a b.txt", "xdg-open /home/ada/a b.txt"}},
      {"no program takes the type",
       {},
       false,
       {portal, "gio /home/ada/a b.txt", "xdg-open /home/ada/a b.txt"}},
  };
  for (const ActionCase& c : cases)
    Check(c, [](auto& user, auto path) { return Result(&OpenWithChooser, user, path); });
}

}  // namespace
}  // namespace vt::shell
