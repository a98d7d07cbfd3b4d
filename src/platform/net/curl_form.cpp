/*
 * Gives libcurl each form part as a set of callbacks that read its file while the transfer runs.
 * The file descriptors are only borrowed from the form, which must therefore outlive the transfer.
 */
#include "platform/net/curl_form.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vt::net {

namespace {

// Sends exactly the size the file had when the form was built: a file that shrinks meanwhile
// aborts the upload instead of sending less than the length announced.
struct FileReader {
  int fd;
  curl_off_t size;
  curl_off_t pos = 0;
};

size_t ReadFile(char* buffer, size_t size, size_t count, void* arg) {
  auto* r = static_cast<FileReader*>(arg);
  size_t want = std::min<curl_off_t>(static_cast<curl_off_t>(size * count), r->size - r->pos);
  if (want == 0) return 0;
  ssize_t got;
  do {
    // pread takes its position from the reader and leaves the descriptor's own offset alone, so
    // parts sharing a descriptor do not disturb each other.
    got = ::pread(r->fd, buffer, want, r->pos);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return CURL_READFUNC_ABORT;
  r->pos += got;
  return static_cast<size_t>(got);
}

// Lets libcurl rewind a body it has to send again. An offset equal to the size is valid and makes
// the next read return 0, the end.
int SeekFile(void* arg, curl_off_t offset, int origin) {
  auto* r = static_cast<FileReader*>(arg);
  if (origin != SEEK_SET || offset < 0 || offset > r->size) return CURL_SEEKFUNC_FAIL;
  r->pos = offset;
  return CURL_SEEKFUNC_OK;
}

void FreeReader(void* arg) {
  delete static_cast<FileReader*>(arg);
}

void AddPart(curl_mime* mime, const MultipartForm::Part& part) {
  struct stat st;
  curl_off_t size = ::fstat(part.file.get(), &st) == 0 ? st.st_size : 0;
  curl_mimepart* p = curl_mime_addpart(mime);
  if (!p) return;
  curl_mime_name(p, part.field.c_str());
  curl_mime_filename(p, part.file_name.c_str());
  curl_mime_type(p, part.content_type.c_str());
  curl_mime_encoder(p, "binary");
  // libcurl takes over the reader and deletes it through FreeReader.
  curl_mime_data_cb(p, size, ReadFile, SeekFile, FreeReader, new FileReader{part.file.get(), size});
}

}  // namespace

CurlMime::CurlMime(CURL* handle, const MultipartForm& form) {
  if (!handle) return;
  mime_ = curl_mime_init(handle);
  for (const MultipartForm::Part& part : form.Parts()) AddPart(mime_, part);
}

}  // namespace vt::net
