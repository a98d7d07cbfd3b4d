// The scheduled-task store: tasks that an installer sets up so that the program can run with
// root rights without a prompt. The program only reads it.
//
// On disk, under the store's root folder, a task folder ("\Orvane") is a folder of the same
// path ("Orvane/") and a task is a file named after it with ".task" appended
// ("Orvane/VTKSkipUAC.task"). Names are case-sensitive, as the file system's are. A task file
// is INI text of at most 64 KiB; its first action is the section "Action1":
//
//   [Action1]
//   Type=Exec
//   Path=/opt/velltarvik/velltarvik
//   Arguments=--some "quoted argument"
//
// Only an action of type Exec with an absolute path counts as an executable action.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace vt::shell {

// The store's root folder: /etc/velltarvik/tasks, or what a test sets; empty puts it back.
void SetTaskRoot(const std::string& folder);
std::string TaskRoot();

struct ExecAction {
  std::string path;
  std::vector<std::string> arguments;
  friend bool operator==(const ExecAction&, const ExecAction&) = default;
};

// The first action of a task file's text when it is an executable action.
std::optional<ExecAction> FirstExecAction(std::string_view task_text);

// True when the folder holds a task named exactly `name` and, unless `exe_path` is empty, the
// path of its first executable action equals `exe_path` without regard to case. The first task
// of the name decides. A folder that does not exist (or a path that names none) holds no task;
// a task that cannot be read, or a folder that cannot be listed, throws Error.
bool TaskExists(base::StringView name, base::StringView folder, base::StringView exe_path);

// The first executable action of the task at `task_path` ("\Orvane\VTKSkipUAC"); none when
// there is no such task, it cannot be read or its first action is not an executable action.
std::optional<ExecAction> FindTaskAction(base::StringView task_path);

}  // namespace vt::shell
