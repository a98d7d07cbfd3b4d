#include "platform/watch/change_source.h"
#include "platform/watch/fanotify_source.h"
#include "platform/watch/forwarded_changes.h"
#include "platform/watch/inotify_source.h"

namespace vt::watch {

std::unique_ptr<ChangeSource> OpenChangeSource(const std::string& root, bool subtree,
                                               uint32_t filter) {
  if (subtree) {
    // A program without root gets a mounted volume's changes from the volume helper.
    if (std::unique_ptr<ChangeSource> s = OpenForwardedSource(root)) return s;
    if (std::unique_ptr<ChangeSource> s = FanotifySource::Open(root, filter)) return s;
  }
  return InotifySource::Open(root, subtree, filter);
}

}  // namespace vt::watch
