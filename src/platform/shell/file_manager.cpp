/*
 * Asks the user's desktop to show or open files by running short client programs and judging them
 * by their exit status. The command builders put together the argument lists for gdbus and gio,
 * and Answered runs one and waits for it. The opening functions try their commands in order and go
 * on to the next when one does not answer.
 */
#include "platform/shell/file_manager.h"

#include "base/file_uri.h"
#include "platform/shell/open.h"

namespace vt::shell {

namespace {

// A bus call's wait: the call's own time-out and a margin for starting the client.
constexpr int kBusWaitMs = (kBusCallSeconds + 5) * 1000;

// A GVariant text string. File addresses hold no quote or backslash (FileUri escapes them);
// a text that does is refused rather than quoted.
std::string Quoted(std::string_view text) {
  // The text goes between single quotes, so either character could end it early or change its
  // meaning; the empty result marks the refusal.
  if (text.find_first_of("'\\") != std::string_view::npos) return {};
  return "'" + std::string(text) + "'";
}

SpawnCommand BusCall(const DesktopUser& user, const char* dest, const char* object,
                     std::string method, std::vector<std::string> args) {
  std::vector<std::string> argv = {
      "gdbus",          "call", "--session",     "--timeout", std::to_string(kBusCallSeconds),
      "--dest",         dest,   "--object-path", object,      "--method",
      std::move(method)};
  // The method's arguments must come last, since gdbus reads what follows the method as its
  // parameters.
  argv.insert(argv.end(), args.begin(), args.end());
  return DesktopCommand(user, std::move(argv));
}

bool Answered(const SpawnCommand& command) {
  // No status at all counts as no answer, the same as a nonzero one.
  std::optional<int> status = CurrentLauncher().Run(command, kBusWaitMs);
  return status && *status == 0;
}

}  // namespace

SpawnCommand FileManagerCommand(const DesktopUser& user, std::string_view method,
                                std::string_view uri) {
  std::string item = Quoted(uri);
  return BusCall(user, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                 "org.freedesktop.FileManager1." + std::string(method),
                 {item.empty() ? "@as []" : "[" + item + "]", "''"});
}

SpawnCommand PortalOpenCommand(const DesktopUser& user, std::string_view uri) {
  return BusCall(user, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                 "org.freedesktop.portal.OpenURI.OpenURI", {"''", Quoted(uri), "{'ask': <true>}"});
}

SpawnCommand GioOpenCommand(const DesktopUser& user, std::string_view path) {
  return DesktopCommand(user, {"gio", "open", "--", std::string(path)});
}

// "/a/b/" and "/a/b" both give "/a", because trailing slashes are dropped first; "/a" gives "/".
std::string ParentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

void OpenWithChooser(const DesktopUser& user, std::string_view path, Opened opened) {
  // The second command runs just when the first fails, so the file is not opened twice.
  if (Answered(PortalOpenCommand(user, base::FileUri(path))) ||
      Answered(GioOpenCommand(user, path))) {
    opened(true);
    return;
  }
  FollowOpen(user, path, std::move(opened));
}

void ShowInFolder(const DesktopUser& user, std::string_view path, Opened opened) {
  opened(Answered(FileManagerCommand(user, "ShowItems", base::FileUri(path))) ||
         Answered(GioOpenCommand(user, ParentFolder(path))));
}

bool ShowItemProperties(const DesktopUser& user, std::string_view path) {
  return Answered(FileManagerCommand(user, "ShowItemProperties", base::FileUri(path)));
}

}  // namespace vt::shell
