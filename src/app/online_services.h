// The one door through which the program's windows reach the online services: the update
// check, the news download, the support centre with its unread-message poll, the install
// identifier and the install statistics. The services run their network work on threads of
// their own; every callback here runs on the main thread.
#pragma once

#include <functional>

#include "base/text.h"

namespace vt::app {

// What the update information offers: a Build greater than the program's own means a newer
// version, to be fetched from DownloadUrl.
struct TUpdateOffer {
  int Build = 0;
  base::String DownloadUrl;
  bool Failed = false;  // the update information could not be fetched or read
};

// The downloaded news description.
struct TNewsOffer {
  base::String Url;
  int MsgID = 0;
  base::String LangCode;  // the language codes the news is for, "|"-separated; empty: all
  bool ShowAll = false;
  int FormWidth = 0;
  int FormHeight = 0;
};

class IOnlineServices {
 public:
  virtual ~IOnlineServices() = default;

  // Starts the update check for the program's build number against the update information at
  // `address`. `done` runs once the check has ended, also when it failed (then Failed is set
  // and Build is the `build` given, so nothing newer is offered).
  virtual void CheckUpdate(int build, base::StringView address,
                           std::function<void(const TUpdateOffer&)> done) = 0;
  // Starts the news download from `address` (empty: the built-in address). `done` runs once the
  // download has ended, also when it failed (then MsgID is 0).
  virtual void FetchNews(base::StringView address, std::function<void(const TNewsOffer&)> done) = 0;

  // The install identifier in the form "{...}", made and stored on the first call.
  virtual base::String GetInstallGuid() = 0;
  // Posts the install statistics in the background; failures are ignored.
  virtual void PostInstallStatus(base::StringView version, base::StringView install_guid) = 0;

  // Creates the support centre (not shown) and starts its unread-message poll, which posts
  // message 0xD94 to the application's main window when there are unread messages.
  virtual void CreateSupportCenter(base::StringView install_guid, int product, int vip,
                                   base::StringView version) = 0;
  // The number of unread messages the support centre holds; 0 before it is created.
  virtual int SupportUnreadCount() = 0;
  // Shows the support centre at the right page and brings it to the front.
  virtual void ShowSupportCenter() = 0;
};

// The message the support centre's poll posts to the main window; wParam and lParam are 0.
inline constexpr unsigned WM_SUPPORT_NOTIFY = 0xD94;

}  // namespace vt::app
