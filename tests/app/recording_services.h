// Online services that record what the program asks of them and answer from the test's script.
#pragma once

#include <string>
#include <vector>

#include "app/online_services.h"

namespace vt::app::testing {

// Sends nothing: requests become lines in `calls`, and the two that answer later leave their
// callback in update_done or news_done. The test plays the server by calling that member with an
// offer of its own, at the moment it chooses, on its own thread.
class RecordingServices : public IOnlineServices {
 public:
  void CheckUpdate(int build, base::StringView address,
                   std::function<void(const TUpdateOffer&)> done) override {
    calls.push_back("CheckUpdate " + std::to_string(build) + " " + base::ToUtf8(address));
    // A second check replaces the callback of the first. Until a check was made the member is
    // empty, and calling it throws std::bad_function_call.
    update_done = std::move(done);
  }
  void FetchNews(base::StringView address, std::function<void(const TNewsOffer&)> done) override {
    calls.push_back("FetchNews " + base::ToUtf8(address));
    news_done = std::move(done);
  }
  base::String GetInstallGuid() override {
    calls.push_back("GetInstallGuid");
    return guid;
  }
  void PostInstallStatus(base::StringView version, base::StringView install_guid) override {
    calls.push_back("PostInstallStatus " + base::ToUtf8(version) + " " +
                    base::ToUtf8(install_guid));
  }
  void CreateSupportCenter(base::StringView install_guid, int product, int vip,
                           base::StringView version) override {
    calls.push_back("CreateSupportCenter " + base::ToUtf8(install_guid) + " " +
                    std::to_string(product) + " " + std::to_string(vip) + " " +
                    base::ToUtf8(version));
  }
  // Not recorded, so polling the count does not disturb the lists that tests compare.
  int SupportUnreadCount() override { return unread; }
  void ShowSupportCenter() override { calls.push_back("ShowSupportCenter"); }

  // The calls whose text starts with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    // Keeps the order of the calls. The prefix is plain text: "CheckUpdate 13" also finds
    // "CheckUpdate 131 ...".
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.starts_with(prefix)) out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;
  base::String guid = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  int unread = 0;
  std::function<void(const TUpdateOffer&)> update_done;
  std::function<void(const TNewsOffer&)> news_done;
};

}  // namespace vt::app::testing
