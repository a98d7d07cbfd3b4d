/*
 * Picks MIME types by extension and opens a send's attachments while laying out its progress
 * areas. The descriptors stay open for the sender until CloseAttachmentFiles releases them.
 */
#include "crash/delivery/mail_mime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "crash/core/qel_strings.h"

namespace vt::crash {

std::u16string MimeTypeOfFile(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  // The extension keeps its dot and starts at the last one: "a.tar.ZIP" gives ".zip".
  const std::u16string ext = dot == std::u16string_view::npos ? u"" : LowerW(name.substr(dot));
  if (ext == u".txt" || ext == u".mbr" || ext == u".ini") return u"text/plain";
  if (ext == u".jpg" || ext == u".jpeg") return u"image/jpeg";
  if (ext == u".png") return u"image/png";
  if (ext == u".zip") return u"application/zip";
  return u"application/octet-stream";
}

bool OpenAttachmentFiles(IProgressAlert& progress, const SendProgressTexts& texts,
                         const std::vector<std::u16string>& paths, bool server_mode, bool mail,
                         OpenedAttachments& out) {
  progress.RemoveAllAreas();
  progress.AppendArea(texts.prepare, 500);
  if (server_mode) progress.AppendArea(texts.mx_lookup, 500);
  if (mail) {
    progress.AppendArea(texts.connect, 500);
    progress.AppendArea(texts.send_mail, 100);
  } else {
    progress.AppendArea(texts.connect, 5000);
  }
  out = {};
  for (const auto& path : paths) {
    int fd = open(base::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Folders, pipes and devices are refused, as are sizes that would not fit the 32-bit entries
    // of sizes.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll)) {
      close(fd);
      fd = -1;
    }
    // A failed file still gets its -1 and size 0, so the indexes of fds and sizes match those of
    // paths.
    out.fds.push_back(fd);
    out.sizes.push_back(fd >= 0 ? static_cast<uint32_t>(st.st_size) : 0);
    if (fd < 0) continue;
    ++out.opened;
    // One unit stands for 16 bytes: 1 MiB weighs 65536, and the largest accepted file still fits
    // an int.
    progress.AppendArea(texts.send_attachment, static_cast<int>(out.sizes.back() >> 4));
  }
  progress.AppendArea(texts.finish, 1000);
  progress.NextArea();
  return out.opened > 0 || paths.empty();
}

void CloseAttachmentFiles(OpenedAttachments& files) {
  for (int& fd : files.fds) {
    if (fd >= 0) close(fd);
    // The -1 keeps a second call from closing a descriptor number that has been reused since.
    fd = -1;
  }
}

}  // namespace vt::crash
