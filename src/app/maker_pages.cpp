/*
 * Builds each page's address when asked: home, help and translation pages on the update server,
 * forum and contact pages on the feedback server, while the like-box is a complete address with
 * its link parameter already percent-encoded.
 */
#include "app/maker_pages.h"

#include "services/server_addresses.h"

namespace vt::app {

base::String HomePage() {
  return services::UpdateServerUrl(u"/");
}
base::String ForumPage() {
  return services::FeedbackServerUrl(u"/forum/");
}
base::String HelpPage() {
  return services::UpdateServerUrl(u"/help/");
}
base::String ContactPage() {
  return services::FeedbackServerUrl(u"/contact/");
}
base::String TranslatePage() {
  return services::UpdateServerUrl(u"/translate/");
}
base::String FacebookLikeBoxPage() {
  return u"https://www.facebook.com/plugins/likebox.php?"
         u"href=https%3A%2F%2Fwww.facebook.com%2Fvelltarvik&width=292&height=62"
         u"&colorscheme=light&show_faces=false&header=false&stream=false&show_border=true";
}

}  // namespace vt::app
