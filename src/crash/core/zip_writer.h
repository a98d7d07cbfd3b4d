// The writer of the PKZIP archives in which reports and attachments are sent.
#pragma once

#include <string>
#include <vector>

namespace vt::crash {

// Writes files[0..last_index] deflated into a new archive at `archive_path` (replacing any
// file there). Each entry is named names[i] when the names reach that far, else by the file's
// own name, stored in UTF-8. A file that cannot be read, cannot be deflated, is 4 GiB or more,
// or would carry the archive past 4 GiB or 65,535 entries is skipped. False, with no archive
// left behind, when a write fails or no file was added.
bool WriteZipArchive(const std::u16string& archive_path, const std::vector<std::u16string>& files,
                     int last_index, const std::vector<std::u16string>& names);

}  // namespace vt::crash
