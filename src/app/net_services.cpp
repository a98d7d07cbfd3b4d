/*
 * Runs the update check and the news download each on a thread of its own and hands the answer to
 * the caller's callback, passes the install identifier and statistics straight to the services
 * library, and keeps at most one support window. That window is made on the first
 * CreateSupportCenter; before it, the unread count is 0 and showing does nothing.
 */
#include "app/net_services.h"

#include "classlib/application.h"
#include "classlib/form.h"
#include "platform/win/window.h"
#include "services/install_stats.h"
#include "services/news.h"
#include "services/update_check.h"

namespace vt::app {

// Both threads free themselves once OnDone has run on the main thread.
void TNetServices::CheckUpdate(int build, base::StringView address,
                               std::function<void(const TUpdateOffer&)> done) {
  auto* thread = new services::TCheckUpdate(build, base::String(address));
  // Set before Start, as is OnDone: a quick thread could otherwise end with neither in place.
  thread->SetFreeOnTerminate(true);
  thread->OnDone = [done = std::move(done)](services::TCheckUpdate*, const base::String&,
                                            const base::StringList&, const base::String& url,
                                            int32_t offered) { done({offered, url}); };
  thread->Start();
}

void TNetServices::FetchNews(base::StringView address,
                             std::function<void(const TNewsOffer&)> done) {
  auto* thread = new services::TGetNews(base::String(address));
  thread->SetFreeOnTerminate(true);
  thread->OnDone = [done = std::move(done)](services::TGetNews*, const base::String& url,
                                            int32_t msg_id, const base::String& lang_code,
                                            bool show_all, int32_t width, int32_t height) {
    done({url, msg_id, lang_code, show_all, width, height});
  };
  thread->Start();
}

base::String TNetServices::GetInstallGuid() {
  return services::GetInstallGuid();
}

void TNetServices::PostInstallStatus(base::StringView version, base::StringView install_guid) {
  services::PostInstallStatus(base::String(version), base::String(install_guid));
}

void TNetServices::CreateSupportCenter(base::StringView install_guid, int product, int vip,
                                       base::StringView version) {
  // A later call changes nothing, even with other arguments.
  if (support_) return;
  support_ = std::make_unique<TSupportWindow>();
  support_->MessageBox = message_box_;
  support_->Create(base::String(install_guid), product, vip != 0, base::String(version), [] {
    // The application object or its main form may be absent when the poll ends; the notice is then
    // dropped.
    if (classlib::Application && classlib::Application->MainForm()) {
      win::PostMessage(classlib::Application->MainForm()->Handle(), WM_SUPPORT_NOTIFY, 0, 0);
    }
  });
}

int TNetServices::SupportUnreadCount() {
  return support_ ? support_->UnreadCount() : 0;
}

void TNetServices::ShowSupportCenter() {
  if (support_) support_->Show();
}

void TNetServices::SetSupportMessageBox(SupportMessageBox box) {
  // Copied before the move below, so a window created later still gets the box.
  message_box_ = box;
  if (support_) support_->MessageBox = std::move(box);
}

}  // namespace vt::app
