// The maker's web pages that the main menu opens. They lie in the reserved ".invalid" domain,
// beside the online services' servers (services/server_addresses.h): no such site exists, so a
// browser shows that it cannot be reached.
#pragma once

namespace vt::app {

inline constexpr char16_t kHelpPage[] = u"https://www.velltarvik.invalid/help/";
inline constexpr char16_t kForumPage[] = u"https://www.velltarvik.invalid/forum/";
inline constexpr char16_t kHomePage[] = u"https://www.velltarvik.invalid/";
inline constexpr char16_t kContactPage[] = u"https://www.velltarvik.invalid/contact/";
inline constexpr char16_t kTranslatePage[] = u"https://www.velltarvik.invalid/translate/";

}  // namespace vt::app
