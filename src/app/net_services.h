// The online services as the program runs them: the update check, the news download, the
// install identifier and the install statistics of the services library. The support centre
// has no window yet: it holds no unread messages and shows nothing.
#pragma once

#include "app/online_services.h"

namespace vt::app {

class TNetServices : public IOnlineServices {
 public:
  void CheckUpdate(int build, base::StringView address,
                   std::function<void(const TUpdateOffer&)> done) override;
  void FetchNews(base::StringView address, std::function<void(const TNewsOffer&)> done) override;
  base::String GetInstallGuid() override;
  void PostInstallStatus(base::StringView version, base::StringView install_guid) override;
  void CreateSupportCenter(base::StringView, int, int, base::StringView) override {}
  int SupportUnreadCount() override { return 0; }
  void ShowSupportCenter() override {}
};

}  // namespace vt::app
