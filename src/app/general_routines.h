// Small routines the windows share: file tests, opening addresses, giving memory back.
#pragma once

#include "app/action_fault.h"
#include "base/text.h"
#include "platform/win/win_types.h"

namespace vt::app {

// Hands `text` (a web address, a "mailto:" text, a folder) to the desktop's default handler,
// started as the desktop user and never as root. A blank text does nothing. `owner` is the
// window the request comes from; the handler opens windows of its own. The result holds what is
// known at once (root's own session opens nothing); that nothing takes the address shows only
// when the handler has ended (xdg-open tries a dozen browsers first), through `later`, as the
// file actions' opens do.
TActionResult OpenURL(win::HWND owner, base::StringView text, TLaterFault later = {});

// `path` with the path delimiter appended unless it ends with one; an empty path stays empty.
base::String AddTrailingBackslash(base::StringView path);

// Gives the heap's free memory back to the system (after start-up and after each search).
void TrimWorkingSet();

}  // namespace vt::app
