// The online services as the program runs them: the update check, the news download, the
// install identifier and the install statistics of the services library, and the support
// centre (app/support_window.h).
#pragma once

#include <memory>

#include "app/online_services.h"
#include "app/support_window.h"

namespace vt::app {

class TNetServices : public IOnlineServices {
 public:
  void CheckUpdate(int build, base::StringView address,
                   std::function<void(const TUpdateOffer&)> done) override;
  void FetchNews(base::StringView address, std::function<void(const TNewsOffer&)> done) override;
  base::String GetInstallGuid() override;
  void PostInstallStatus(base::StringView version, base::StringView install_guid) override;
  // The poll's end is posted to the application's main form as WM_SUPPORT_NOTIFY.
  void CreateSupportCenter(base::StringView install_guid, int product, int vip,
                           base::StringView version) override;
  int SupportUnreadCount() override;
  void ShowSupportCenter() override;

  // The message box the support centre shows its refusals in.
  void SetSupportMessageBox(SupportMessageBox box);

 private:
  std::unique_ptr<TSupportWindow> support_;
  SupportMessageBox message_box_;
};

}  // namespace vt::app
