#include "platform/shell/elevation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vt::shell {

namespace {

constexpr const char* kPassedNames[] = {"DISPLAY",  "XAUTHORITY", "LANG",
                                        "LANGUAGE", "LC_ALL",     "LC_MESSAGES"};
// The program's own variables (disk images, servers, debug output) all start so.
constexpr char kOwnPrefix[] = "VT_";

std::string NameOf(const std::string& variable) {
  return variable.substr(0, variable.find('='));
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
  for (const char* name : kPassedNames) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    if (!value && std::string(name) == "XAUTHORITY" && std::getenv("DISPLAY"))
      text = UserXauthority();
    if (value || !text.empty()) out.push_back(std::string(name) + "=" + text);
  }
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).starts_with(kOwnPrefix)) out.emplace_back(*e);
  return out;
}

SpawnCommand ElevationCommand(const std::string& program, const std::vector<std::string>& params) {
  SpawnCommand c;
  c.argv = {"pkexec", "/usr/bin/env"};
  for (const std::string& v : ElevatedVariables()) c.argv.push_back(v);
  c.argv.push_back(program);
  c.argv.insert(c.argv.end(), params.begin(), params.end());
  c.env = EnvironmentWith({});
  c.wait = true;
  return c;
}

SpawnCommand TaskCommand(const ExecAction& action) {
  std::vector<std::string> variables = ElevatedVariables();
  std::string keep;
  for (const std::string& v : variables) keep += (keep.empty() ? "" : ",") + NameOf(v);
  SpawnCommand c;
  c.argv = {"sudo", "-n"};
  if (!keep.empty()) c.argv.push_back("--preserve-env=" + keep);
  c.argv.push_back("--");
  c.argv.push_back(action.path);
  c.argv.insert(c.argv.end(), action.arguments.begin(), action.arguments.end());
  c.env = EnvironmentWith(variables);
  return c;
}

bool RunElevated(const std::vector<std::string>& params) {
  std::string program = ProgramPath();
  return !program.empty() && CurrentLauncher().Launch(ElevationCommand(program, params));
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
