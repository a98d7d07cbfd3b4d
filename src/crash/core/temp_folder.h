// The reporter's own temporary folder, where screenshots and archives wait to be sent. The
// reporter runs as root, so the folder must be one nobody else can plant anything in.
#pragma once

#include <string>

namespace vt::crash {

// "<temp>/<program name without extension>.qelExcept/", created with mode 0700. <temp> is the
// first of $XDG_RUNTIME_DIR and $TMPDIR that is a folder of the process's user that nobody else
// may write to, else the program's folder in the user's state home: never a shared folder such
// as /tmp, where another user could take the name first. The folder itself must be a real
// folder (not a symbolic link) owned by the process's user, else it is refused and the result
// is empty. A folder of ours that others could enter or write to is made private again.
std::u16string GetQelTempFolder();

// The same under a given temp folder and program name.
std::u16string QelTempFolderIn(const std::string& temp, const std::string& program_name);

// Deletes the files in the reporter's temp folder (when it passes the checks above) and the
// folder itself.
void ClearQelTempFolder();
void ClearQelTempFolderIn(const std::string& temp, const std::string& program_name);

}  // namespace vt::crash
