// Why an action handed to the desktop could not do what it was asked, and how a failure that
// shows only once the desktop's opener has ended reaches the user: the file actions and every
// address the windows open (links, pages, the update's download page) tell it the same way.
#pragma once

#include <functional>

#include "base/text.h"
#include "platform/shell/open.h"

namespace vt::app {

// Why an action could not do what it was asked; the user is told (ActionFaultText).
enum class TActionFault {
  kNone,              // done, or nothing to act on (no row)
  kGone,              // the item is no longer there
  kNotMountedToOpen,  // the item's volume is not mounted: nothing can open it
  kNotMountedToShow,  // nor show it in the file manager
  kNotMountedToCopy,  // nor copy it as a file
  kNoProgram,         // no program takes the file's type (or the address)
  kNoFileManager,     // no file manager answers to show the item's properties
  kRunsAsRoot,        // root's own session, which starts no program for anyone
};
struct TActionResult {
  TActionFault Fault = TActionFault::kNone;
  base::String Item;  // the item or address it concerns
  friend bool operator==(const TActionResult&, const TActionResult&) = default;
};
// What the user is told of `result`; empty for kNone.
base::String ActionFaultText(const TActionResult& result);

// A fault that shows only once a program started for the action has ended (what opens an item
// may take seconds to say that nothing takes it); run on the main thread.
using TLaterFault = std::function<void(const TActionResult&)>;

// What an open of `item` that came to nothing tells through `later` (kNoProgram), posted to the
// main thread; an open that worked tells nothing, and neither does an empty `later`.
shell::Opened TellIfNotOpened(TLaterFault later, base::String item);

}  // namespace vt::app
