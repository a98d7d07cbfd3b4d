#include "services/upload.h"

#include "base/debug_output.h"
#include "platform/sys/file_facts.h"
#include "services/feedback_post.h"
#include "services/worker_support.h"

namespace vt::services {

bool UploadSizeAllowed(const base::String& path) {
  return sys::GetFileSizeByName(path) <= kMaxUploadBytes;
}

TUploadThread::TUploadThread(base::Dispatcher& dispatcher) : base::TThread(dispatcher) {
  SetFreeOnTerminate(true);
}

TUploadThread::~TUploadThread() {
  EndBeforeDestruction(*this);
}

void TUploadThread::AddFile(base::StringView field, const base::String& path) {
  form_data_.AddFile(field, path);
}

void TUploadThread::AddFile(base::StringView field, base::Fd file, const base::String& path) {
  form_data_.AddFile(field, std::move(file), path);
}

void TUploadThread::StartUpload(const base::String& url) {
  url_ = url;
  Resume();
}

base::String TUploadThread::GetResponseText() const {
  return net::ReplyText(reply_);
}

void TUploadThread::Execute() {
  if (OnBegin) OnBegin(this);
  net::HttpRequest request = FeedbackRequest(url_, Timeouts);
  net::HttpReply reply = net::HttpPost(request, form_data_);
  if (reply.Ok()) {
    reply_ = std::move(reply.body);
  } else {
    base::DebugOutput("Upload to " + request.url + " failed: " + reply.FailureText());
    if (OnError) OnError(this);
  }
  form_data_.Clear();
  if (OnEnd) OnEnd(this);
}

}  // namespace vt::services
