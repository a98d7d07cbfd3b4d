// Small routines the windows share: file tests, opening addresses, giving memory back.
#pragma once

#include "base/text.h"
#include "platform/win/win_types.h"

namespace vt::app {

// True when `path` names an existing file or folder. A path without an extension that names
// nothing is tried again with ".exe", ".com", ".bat", ".cmd" and ".dll" appended, in this order.
bool FileExistsEx(base::StringView path);

// Hands `text` (a web address, a "mailto:" text, a folder) to the desktop's default handler,
// started as the desktop user and never as root. A blank text does nothing. `owner` is the
// window the request comes from; the handler opens windows of its own.
void OpenURL(win::HWND owner, base::StringView text);

// `path` with the path delimiter appended unless it ends with one; an empty path stays empty.
base::String AddTrailingBackslash(base::StringView path);

// Gives the heap's free memory back to the system (after start-up and after each search).
void TrimWorkingSet();

}  // namespace vt::app
