// The update check: a one-shot worker that downloads the update information (an INI text on
// the update host) and reports the newest build, the download address and what is new.
//
// Created suspended; the creator sets OnStart and OnDone (and FreeOnTerminate, OnTerminate)
// and starts it. OnStart and OnDone run on the main thread while the worker waits for them.
// OnDone always runs, once the download has ended: on any failure (network, error status, a
// reply that is no INI text) with the initial values, so no update is offered and the main
// window can check again later.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/string_list.h"
#include "base/thread.h"
#include "platform/net/http.h"
#include "services/download_text.h"

namespace vt::services {

class TCheckUpdate : public base::TThread {
 public:
  using StartEvent = std::function<void(TCheckUpdate* sender)>;
  // `ini_path` is always empty: the reply is read in memory and no file is kept.
  using DoneEvent = std::function<void(TCheckUpdate* sender, const base::String& ini_path,
                                       const base::StringList& new_info,
                                       const base::String& download_url, int32_t build)>;

  // `build` is the running program's build number, `url` the update information's address.
  TCheckUpdate(int32_t build, base::String url,
               base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TCheckUpdate() override;

  StartEvent OnStart;
  DoneEvent OnDone;
  net::Timeouts Timeouts = kDownloadTimeouts;

  // True while Execute runs.
  bool Busy() const { return busy_.load(); }
  const base::String& InfoUrl() const { return info_url_; }
  // The results; read them in OnDone or once the thread has ended.
  int32_t Build() const { return build_; }
  const base::String& DownloadUrl() const { return download_url_; }
  const base::String& IniPath() const { return ini_path_; }
  const base::StringList& NewInfo() const { return new_info_; }

 protected:
  void Execute() override;

 private:
  void FetchUpdateInfo();

  std::atomic<bool> busy_{false};
  int32_t build_;
  const base::String info_url_;
  base::String download_url_;
  base::String ini_path_;
  base::StringList new_info_;
};

}  // namespace vt::services
