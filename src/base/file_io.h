// Whole-file reads and the crash-safe replace that settings files rely on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace vt::base {

// The file's bytes; throws Error when it cannot be opened or read.
std::string ReadWholeFile(const String& path);
// Like ReadWholeFile, but a file that does not exist gives nullopt. Any other failure
// (no permission, a folder, an I/O error) still throws: a caller about to rewrite the file
// must not mistake an unreadable file for an empty one.
std::optional<std::string> ReadFileIfExists(const String& path);

// Replaces the file's contents so that a crash or a full disk leaves either the old file or the
// new one, never a truncated mix: the bytes go to a temporary file beside it, which is flushed
// to disk and then renamed over the original. An existing file keeps its permission bits. The
// folder is reached as OpenFolderSafely allows, and the file in place must be this process's
// own (IsOwnPrivateFile): a symbolic link, another user's file or one that others may write is
// refused, so nobody can steer the write elsewhere. Throws Error, leaving no temporary file.
// Temporary files of earlier replaces of the file that were ended part-way (a kill, a crash)
// are removed.
void ReplaceFileAtomically(const String& path, std::string_view bytes);

}  // namespace vt::base
