/*
 * Checks a path part by part and rebuilds it, for the temporary folder among others.
 */
#include "services/long_path.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vt::services {

namespace {

// lstat does not follow a final link, so a dangling link counts as existing.
bool Exists(const base::String& path) {
  struct stat st;
  return ::lstat(base::ToUtf8(path).c_str(), &st) == 0;
}

}  // namespace

int LastCharPos(base::StringView text, base::StringView ch) {
  if (ch.empty()) return 0;
  size_t at = text.rfind(ch[0]);
  return at == base::StringView::npos ? 0 : static_cast<int>(at) + 1;
}

// For "/usr/lib" p is 5: "/usr" is expanded first, then "/" and "lib" are added and 8 is returned.
// A trailing "/" is kept without a further check. `path` must not view `result`, which is cleared
// first.
int ExpandLongPath(base::StringView path, base::String& result) {
  result.clear();
  int p = LastCharPos(path, u"/");
  if (p == 0) {
    result = path;
    return static_cast<int>(path.size());
  }
  // The folder part: the root itself for "/name", else expanded in turn.
  if (p > 1 && ExpandLongPath(path.substr(0, p - 1), result) == 0) return 0;
  result += base::PathDelim;
  if (static_cast<size_t>(p) < path.size()) {
    base::StringView name = path.substr(p);
    if (!Exists(result + base::String(name))) {
      result.clear();
      return 0;
    }
    result += name;
  }
  return static_cast<int>(path.size());
}

base::String GetLongPath(base::StringView path) {
  base::String result;
  ExpandLongPath(path, result);
  return result;
}

base::String GetTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, but one naming a missing folder gives an empty result, not
  // /tmp.
  base::String dir = GetLongPath(tmp && *tmp ? base::FromUtf8(tmp) : base::String(u"/tmp"));
  if (!dir.empty() && dir.back() != base::PathDelim) dir += base::PathDelim;
  return dir;
}

}  // namespace vt::services
