/*
 * Finds the file behind a load address and does the path text work around it. Loaded objects are
 * looked up by base; the program itself, as base 0 or as an entry without a name, is resolved
 * through /proc/self/exe. A failed lookup gives an empty path.
 */
#include "crash/core/module_paths.h"

#include <link.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/text.h"
#include "crash/core/qel_paths.h"

namespace vt::crash {
namespace {

std::string ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
  // truncated and gives an empty path.
  return n > 0 && n < static_cast<ssize_t>(sizeof buf) ? std::string(buf, size_t(n)) : "";
}

struct ModuleQuery {
  uintptr_t base;
  std::string path;
  bool found;
};

int MatchModule(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<ModuleQuery*>(data);
  if (info->dlpi_addr != q->base || info->dlpi_name == nullptr) return 0;
  q->path = info->dlpi_name;
  q->found = true;
  return 1;
}

// Folds "/./" and "/../" out of an absolute path; ".." at the root stays at the root. A last
// part of "." or ".." (no "/" behind it) is left as it is.
std::u16string Normalised(const std::u16string& path) {
  std::vector<std::u16string> folders;  // each with its trailing "/"
  size_t from = 1;                      // behind the root "/"
  size_t slash;
  // /a/./b/../c/x.so becomes /a/c/x.so. The empty part of a double slash is kept as a folder, so a
  // following ".." removes only that.
  while ((slash = path.find(u'/', from)) != std::u16string::npos) {
    const std::u16string part = path.substr(from, slash - from);
    if (part == u"..") {
      if (!folders.empty()) folders.pop_back();
    } else if (part != u".") {
      folders.push_back(part + u'/');
    }
    from = slash + 1;
  }
  std::u16string out = u"/";
  for (const std::u16string& f : folders) out += f;
  return out + path.substr(from);
}

}  // namespace

std::u16string GetModulePath(uintptr_t module_base) {
  if (module_base == 0) return base::FromUtf8(ExecutablePath());
  ModuleQuery q{module_base, {}, false};
  dl_iterate_phdr(MatchModule, &q);
  if (!q.found) return {};
  // The main program is listed without a name.
  return base::FromUtf8(q.path.empty() ? ExecutablePath() : q.path);
}

std::u16string ProgramFolder() { return PathOfFileName<char16_t>(GetModulePath(0)); }

std::u16string StripExtension(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.rfind(u'/');
  // A dot in a folder name is no extension: /opt/v1.2/tool stays as it is, while /opt/libx.so.1
  // becomes /opt/libx.so.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::u16string MakeAbsolutePath(const std::u16string& path, const std::u16string& base_folder) {
  std::u16string full = path;
  if (full.empty() || full[0] != u'/') {
    // base_folder has to be absolute, as Normalised takes the first character for the root slash.
    // ../lib/x.so with /opt/app gives /opt/lib/x.so; an empty folder stands for the root.
    std::u16string folder = base_folder;
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    full = folder + full;
  }
  return Normalised(full);
}

}  // namespace vt::crash
