// Whether a program may be run as root by path: the volume helper runs as root through sudo or
// pkexec, which name it by path, so whoever can replace the file, or rename a folder above it,
// runs their own program as root.
#pragma once

#include <string>

namespace vt::shell {

// Empty when nobody but root can replace what `path` (absolute) names: the file is a regular
// file of root's that only root may write, and every folder above it, and every symbolic link on
// the way, is root's, with each folder writable only by root, or sticky (as /tmp is: there only
// root can rename or remove a root-owned entry). Otherwise a sentence saying what is wrong.
std::string WhyNotRootOnly(const std::string& path);

}  // namespace vt::shell
