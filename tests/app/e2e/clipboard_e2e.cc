// Copying from the result list end to end on the GTK backend under a private Xvfb: the copied
// file list and texts are read back by another X client (xclip) exactly as they were offered,
// and every copy replaces what the clipboard held. Exits non-zero on the first failed check.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../fake_result_list.h"
#include "app/file_actions.h"
#include "platform/win/gtk/gtk_backend.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vt::app::testing::FakeResultList;
using vt::app::testing::Records;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// What `xclip -o` prints for `target`, run while this program's loop serves the clipboard;
// none when xclip fails (the clipboard offers no such target).
std::optional<std::string> ReadClipboard(const std::string& target) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(out[0]);
    ::execlp("xclip", "xclip", "-o", "-selection", "clipboard", "-t", target.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  int status = 0;
  bool ended = vt::test::PumpUntil([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return ::waitpid(pid, &status, WNOHANG) == pid;
  });
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(out[0]);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace

int main() {
  vt::test::Xvfb xvfb;
  if (!xvfb.Start() || !vt::win::InstallGtkBackend()) {
    std::printf("FAIL no X display\n");
    return 1;
  }
  char pattern[] = "/tmp/vt-clip-e2e-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  fs::create_directories(dir / "My Folder");
  const std::string d = dir.string();
  for (const char* name : {"a b.txt", "r\xC3\xA9sum\xC3\xA9.txt", "#1.txt", "100%.txt"})
    std::ofstream(dir / "My Folder" / name) << "x";

  Records records;
  FakeResultList list({
      {records.File(d + "/My Folder", "a b.txt"), true},
      {records.File(d + "/My Folder", "r\xC3\xA9sum\xC3\xA9.txt"), true},
      {records.File(d + "/My Folder", "missing.txt"), true},
      {records.Folder(d + "/My Folder"), true},
      {records.File(d + "/My Folder", "#1.txt"), false},
      {records.File(d + "/My Folder", "100%.txt"), true},
  });
  Check(vt::app::CopySelectedFiles(list), "files copied");
  const std::string folder_uri = "file://" + d + "/My%20Folder";
  const std::string uris[] = {folder_uri + "/a%20b.txt", folder_uri + "/r%C3%A9sum%C3%A9.txt",
                              folder_uri, folder_uri + "/100%25.txt"};
  std::string uri_list, gnome = "copy", text;
  for (const std::string& uri : uris) {
    uri_list += uri + "\r\n";
    gnome += "\n" + uri;
  }
  text = d + "/My Folder/a b.txt\n" + d + "/My Folder/r\xC3\xA9sum\xC3\xA9.txt\n" + d +
         "/My Folder\n" + d + "/My Folder/100%.txt";
  std::optional<std::string> got = ReadClipboard("text/uri-list");
  Check(got == uri_list, "text/uri-list read back exactly:\n" + got.value_or("(none)"));
  got = ReadClipboard("x-special/gnome-copied-files");
  Check(got == gnome, "x-special/gnome-copied-files read back exactly:\n" + got.value_or("(none)"));
  got = ReadClipboard("UTF8_STRING");
  Check(got == text, "UTF-8 text read back exactly:\n" + got.value_or("(none)"));

  // Names replace the file list: a paste finds no older files.
  Check(vt::app::CopyFullNames(list), "names copied");
  got = ReadClipboard("UTF8_STRING");
  Check(got == d + "/My Folder/a b.txt\r\n" + d + "/My Folder/r\xC3\xA9sum\xC3\xA9.txt\r\n" + d +
                   "/My Folder/\r\n" + d + "/My Folder/100%.txt\r\n",
        "full names read back with CR LF line ends:\n" + got.value_or("(none)"));
  Check(!ReadClipboard("text/uri-list"), "no file list left after copying names");

  fs::remove_all(dir);
  vt::win::ShutdownWindowSystem();
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
