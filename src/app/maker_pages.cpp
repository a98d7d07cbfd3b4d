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

}  // namespace vt::app
