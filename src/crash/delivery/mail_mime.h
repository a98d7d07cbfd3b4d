// The attachment files of a send: their MIME types, opening them with the progress areas of
// the send, and closing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crash/delivery/send_progress.h"

namespace vt::crash {

// By the extension, ASCII case ignored: text, JPEG, PNG, zip, else octet-stream.
std::u16string MimeTypeOfFile(std::u16string_view name);

// The system does not test the network before sending: a failed connection is reported by the
// channel itself.
inline bool IsOnline(bool /*try_to_connect*/) {
  return true;
}

struct OpenedAttachments {
  std::vector<int> fds;  // -1 for a file that could not be opened
  std::vector<uint32_t> sizes;
  int opened = 0;
};

// Opens every file for reading and lays out the progress areas: preparing, the mail-server
// search (server mode), the connection, the mail text (mail), one area per opened file
// weighted by its size, and the end; then moves to the second area. False when files were
// named and none opened. A file of 4 GiB or more is not opened.
bool OpenAttachmentFiles(IProgressAlert& progress, const SendProgressTexts& texts,
                         const std::vector<std::u16string>& paths, bool server_mode, bool mail,
                         OpenedAttachments& out);
void CloseAttachmentFiles(OpenedAttachments& files);

}  // namespace vt::crash
