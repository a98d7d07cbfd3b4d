// The news download: a one-shot worker that downloads the news information (an INI text on the
// update host) and reports the news message the program may show.
//
// Created suspended; the creator sets OnStart and OnDone (and FreeOnTerminate, OnTerminate)
// and starts it. OnStart and OnDone run on the main thread while the worker waits for them.
// OnDone always runs; on any failure with the initial values (MsgID 0: nothing to show).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/thread.h"
#include "platform/net/http.h"
#include "services/download_text.h"

namespace vt::services {

class TGetNews : public base::TThread {
 public:
  using StartEvent = std::function<void(TGetNews* sender)>;
  using DoneEvent = std::function<void(TGetNews* sender, const base::String& url, int32_t msg_id,
                                       const base::String& lang_code, bool show_all,
                                       int32_t form_width, int32_t form_height)>;

  // `url` is the news information's address; empty for the built-in one.
  explicit TGetNews(base::String url, base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TGetNews() override;

  StartEvent OnStart;
  DoneEvent OnDone;
  net::Timeouts Timeouts = kDownloadTimeouts;

  // True while Execute runs.
  bool Busy() const { return busy_.load(); }
  const base::String& NewsUrl() const { return news_url_; }
  // The results; read them in OnDone or once the thread has ended.
  const base::String& Url() const { return url_; }
  int32_t MsgID() const { return msg_id_; }
  const base::String& LangCode() const { return lang_code_; }
  bool ShowAll() const { return show_all_; }
  int32_t FormWidth() const { return form_width_; }
  int32_t FormHeight() const { return form_height_; }

 protected:
  void Execute() override;

 private:
  void FetchNews();

  std::atomic<bool> busy_{false};
  const base::String news_url_;
  base::String url_;
  int32_t msg_id_ = 0;
  base::String lang_code_;
  bool show_all_ = false;
  int32_t form_width_ = 0;
  int32_t form_height_ = 0;
};

}  // namespace vt::services
