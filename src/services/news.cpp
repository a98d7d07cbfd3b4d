/*
 * Downloads the news INI on a worker thread and reports it through events. Execute calls OnStart,
 * fetches, then calls OnDone, both by way of Synchronize. A failed download leaves the result
 * members as they were, and OnDone still runs.
 */
#include "services/news.h"

#include "services/server_addresses.h"
#include "services/worker_support.h"

namespace vt::services {

namespace {
constexpr char16_t kDefaultNewsPath[] = u"/news/zq88info.htm";
}  // namespace

TGetNews::TGetNews(base::String url, base::Dispatcher& dispatcher)
    : base::TThread(dispatcher), news_url_(std::move(url)) {}

TGetNews::~TGetNews() {
  // Comes before the members go, since Execute works on them.
  EndBeforeDestruction(*this);
}

void TGetNews::Execute() {
  // Covers the whole of Execute, so Busy() is still true inside OnDone.
  BusyScope busy(busy_);
  if (OnStart) Synchronize([this] { OnStart(this); });
  FetchNews();
  if (OnDone) {
    Synchronize(
        [this] { OnDone(this, url_, msg_id_, lang_code_, show_all_, form_width_, form_height_); });
  }
}

void TGetNews::FetchNews() {
  base::String address = news_url_.empty() ? UpdateServerUrl(kDefaultNewsPath) : news_url_;
  ReadDownloadedIni(address, Timeouts, [this](const base::MemIniFile& ini) {
    int32_t msg_id = ini.ReadInteger(u"Msg", u"MsgID", 0);
    // Only the value 1 means true; a missing entry counts as 1, although show_all_ stays false
    // when the download fails.
    bool show_all = ini.ReadInteger(u"Msg", u"ShowAll", 1) == 1;
    base::String url = ini.ReadString(u"Msg", u"Url", UpdateServerUrl(u"/news/msg.html"));
    int32_t form_width = ini.ReadInteger(u"Msg", u"FormWidth", 0);
    int32_t form_height = ini.ReadInteger(u"Msg", u"FormHeight", 0);
    base::String lang_code = ini.ReadString(u"Msg", u"LangCode", u"");
    // Stored only once everything was read, so a failure leaves the initial values.
    msg_id_ = msg_id;
    show_all_ = show_all;
    url_ = std::move(url);
    form_width_ = form_width;
    form_height_ = form_height;
    lang_code_ = std::move(lang_code);
  });
}

}  // namespace vt::services
