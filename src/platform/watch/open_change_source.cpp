#include "platform/watch/change_source.h"
#include "platform/watch/fanotify_source.h"
#include "platform/watch/inotify_source.h"

namespace vt::watch {

std::unique_ptr<ChangeSource> OpenChangeSource(const std::string& root, bool subtree,
                                               uint32_t filter) {
  if (subtree) {
    if (std::unique_ptr<ChangeSource> s = FanotifySource::Open(root, filter)) return s;
  }
  return InotifySource::Open(root, subtree, filter);
}

}  // namespace vt::watch
