// The upload thread: sends files as a multipart form to the feedback server and keeps the
// reply for the support centre.
//
// Created suspended and freeing itself when done. The owner sets the events, adds the file
// parts and calls StartUpload. OnBegin, OnError and OnEnd run in the upload thread itself, not
// on the main thread: a handler that touches the user interface passes the work on. The owner
// reads GetResponseText inside OnEnd.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/thread.h"
#include "platform/net/http.h"
#include "platform/net/multipart_form.h"

namespace vt::services {

// How long an upload waits for a connection and for the next byte; it may take any time in all.
inline constexpr net::Timeouts kUploadTimeouts{10000, 10000, 0};

// The largest file the support centre uploads: 5 MiB.
inline constexpr int64_t kMaxUploadBytes = 0x500000;

// Whether the file at `path` is small enough to upload, by its full 64-bit size. A file whose
// size cannot be found passes: adding it to an upload then fails.
bool UploadSizeAllowed(const base::String& path);

class TUploadThread : public base::TThread {
 public:
  using NotifyEvent = std::function<void(TUploadThread* sender)>;

  explicit TUploadThread(base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TUploadThread() override;

  // Called before the post; when it fails (no connection, a stall of Timeouts.idle_ms, an
  // error status); and after it, whatever its outcome.
  NotifyEvent OnBegin;
  NotifyEvent OnError;
  NotifyEvent OnEnd;
  net::Timeouts Timeouts = kUploadTimeouts;

  // Adds one file part, opening the file now. Throws net::Error when it cannot be opened.
  void AddFile(base::StringView field, const base::String& path);
  // Adds one file part from a file opened elsewhere, named after `path`.
  void AddFile(base::StringView field, base::Fd file, const base::String& path);
  // Stores the target address and starts the thread.
  void StartUpload(const base::String& url);
  // The reply to a successful post, decoded as UTF-8; empty after a failure.
  base::String GetResponseText() const;

  const base::String& Url() const { return url_; }

 protected:
  void Execute() override;

 private:
  base::String url_;
  net::MultipartForm form_data_;
  std::string reply_;
};

}  // namespace vt::services
