#include "platform/shell/elevation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/invoking_user.h"

namespace vt::shell {

namespace {

// What pkexec and sudo set in a root process themselves.
constexpr const char* kSetByElevation[] = {
    "PKEXEC_UID", "SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND", "HOME",
    "PATH",       "USER",     "LOGNAME",  "SHELL",     "TERM"};

std::string NameOf(const std::string& variable) {
  return variable.substr(0, variable.find('='));
}

bool Listed(std::string_view name) {
  for (const char* n : kDisplayVariables)
    if (name == n) return true;
  for (const char* n : kLanguageVariables)
    if (name == n) return true;
  for (const char* n : kSetByElevation)
    if (name == n) return true;
  return name == kDiskImagesVariable;
}

// This process's environment with `overrides` put in place of same-named variables.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> out = overrides;
  for (char** e = environ; *e; ++e) {
    std::string name = NameOf(*e);
    bool replaced = false;
    for (const std::string& o : overrides) replaced = replaced || NameOf(o) == name;
    if (!replaced) out.emplace_back(*e);
  }
  return out;
}

std::string UserXauthority() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  std::string path = std::string(home) + "/.Xauthority";
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

void AddIfSet(std::vector<std::string>& out, const char* name) {
  if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
}

}  // namespace

bool IsUserAdmin() {
  return ::geteuid() == 0;
}

std::string ProgramPath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::vector<std::string> ElevatedVariables() {
  std::vector<std::string> out;
  AddIfSet(out, "DISPLAY");
  if (std::getenv("XAUTHORITY"))
    AddIfSet(out, "XAUTHORITY");
  else if (std::string own = UserXauthority(); std::getenv("DISPLAY") && !own.empty())
    out.push_back("XAUTHORITY=" + own);
  for (const char* name : kLanguageVariables) AddIfSet(out, name);
  return out;
}

SpawnCommand ElevationCommand(const std::string& program, const std::vector<std::string>& params) {
  SpawnCommand c;
  c.argv = {"pkexec", program};
  c.argv.insert(c.argv.end(), params.begin(), params.end());
  c.env = ElevatedVariables();
  AddIfSet(c.env, "TERM");  // for pkexec's own prompt on a terminal
  c.wait = true;
  return c;
}

SpawnCommand TaskCommand(const ExecAction& action) {
  SpawnCommand c;
  c.argv = {"sudo", "-n", "--", action.path};
  c.argv.insert(c.argv.end(), action.arguments.begin(), action.arguments.end());
  c.env = ElevatedVariables();
  AddIfSet(c.env, kDiskImagesVariable);
  return c;
}

void KeepElevatedEnvironment() {
  if (::geteuid() != 0 || base::EnvironmentIsOwn()) return;
  std::vector<std::string> dropped;
  for (char** e = environ; *e; ++e)
    if (!Listed(NameOf(*e))) dropped.push_back(NameOf(*e));
  for (const std::string& name : dropped) ::unsetenv(name.c_str());
}

std::optional<int> RunElevated(const std::vector<std::string>& params) {
  std::string program = ProgramPath();
  if (program.empty()) return std::nullopt;
  return CurrentLauncher().Wait(ElevationCommand(program, params));
}

bool RunTask(base::StringView task_path) {
  std::optional<ExecAction> action = FindTaskAction(task_path);
  return action && CurrentLauncher().Launch(TaskCommand(*action));
}

bool StartProgramCopy() {
  std::string program = ProgramPath();
  SpawnCommand c;
  c.argv = {program};
  c.env = EnvironmentWith({});
  return !program.empty() && CurrentLauncher().Launch(c);
}

}  // namespace vt::shell
