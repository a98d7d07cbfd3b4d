// Changes the volume helper forwards. fanotify needs root, so for a program that runs as the
// user the helper watches the mounted volumes it listed and forwards their changes; these
// sources hand them to the index's watchers like any other source. A root the helper does not
// watch gets no forwarded source (the caller falls back to inotify).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/watch/change_source.h"

namespace vt::watch {

// The helper watches the volume mounted at `root`.
void ForwardWatching(const std::string& root);
// A change below `root`: `name` relative to it, with the Windows action; a rename arrives as
// its old name (kRenamedOldName) followed by its new one. What waits for the reader is bounded:
// past the bound the waiting changes give way to one overflow.
void ForwardChange(const std::string& root, uint32_t action, std::u16string name);
// Changes below `root` were lost: the next read comes back empty, so the watcher scans again.
void ForwardOverflow(const std::string& root);
// The helper has gone: every forwarded source fails from now on, and none is opened.
void EndForwarding();
// A helper has come again after one ended: the roots it names are forwarded from now on.
void ResumeForwarding();
// Forgets every root and change (tests).
void ResetForwarding();

// A source for the changes the helper forwards for `root`; null when it does not watch it.
std::unique_ptr<ChangeSource> OpenForwardedSource(const std::string& root);

}  // namespace vt::watch
