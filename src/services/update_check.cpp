#include "services/update_check.h"

#include "services/server_addresses.h"
#include "services/worker_support.h"

namespace vt::services {

TCheckUpdate::TCheckUpdate(int32_t build, base::String url, base::Dispatcher& dispatcher)
    : base::TThread(dispatcher), build_(build), info_url_(std::move(url)) {}

TCheckUpdate::~TCheckUpdate() {
  EndBeforeDestruction(*this);
}

void TCheckUpdate::Execute() {
  LowerToIdlePriority();
  BusyScope busy(busy_);
  if (OnStart) Synchronize([this] { OnStart(this); });
  FetchUpdateInfo();
  if (OnDone) {
    Synchronize([this] { OnDone(this, ini_path_, new_info_, download_url_, build_); });
  }
}

void TCheckUpdate::FetchUpdateInfo() {
  ReadDownloadedIni(info_url_, Timeouts, [this](const base::MemIniFile& ini) {
    int32_t build = ini.ReadInteger(u"VerInfo", u"Build", build_);
    base::StringList new_info;
    ini.ReadSection(u"NewInfo", new_info);
    base::String download_page = UpdateServerUrl(u"/download.html");
    base::String url = ini.ReadString(u"VerInfo", u"NewGetUrl", download_page);
    if (base::LowerCase(url).find(u".exe") != base::String::npos) {
      url = ini.ReadString(u"VerInfo", u"GetUrl", download_page);
    }
    if (!IsWebAddress(url)) url = download_page;
    // Stored only once everything was read, so a failure leaves the initial values.
    build_ = build;
    new_info_ = std::move(new_info);
    download_url_ = std::move(url);
  });
}

}  // namespace vt::services
