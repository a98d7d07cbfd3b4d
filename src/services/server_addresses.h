// Where the program's online services go: the maker's update host (update information, news,
// download page) and feedback server (feedback pages, uploads, install statistics). They are
// named here and nowhere else. No such servers exist: both names lie in the reserved ".invalid"
// domain, so every request fails as on a network failure and the services report their initial
// values. An environment variable replaces each base address (tests point them at a loopback
// server), only where the environment is the process's own (base::EnvironmentIsOwn): never in a
// root process started by a user through pkexec or sudo.
#pragma once

#include "base/text.h"

namespace vt::services {

inline constexpr char16_t kUpdateServer[] = u"http://update.velltarvik.invalid";
inline constexpr char16_t kFeedbackServer[] = u"http://feedback.velltarvik.invalid";
inline constexpr char kUpdateServerVariable[] = "VT_UPDATE_SERVER";
inline constexpr char kFeedbackServerVariable[] = "VT_FEEDBACK_SERVER";

// The update information and the news information the main window asks for.
inline constexpr char16_t kUpdateInfoPath[] = u"/update/vtkverinfo.txt";
inline constexpr char16_t kNewsInfoPath[] = u"/news/vtkinfo.htm";

// The base address (from the environment when set there) followed by `path`, which starts
// with "/".
base::String UpdateServerUrl(base::StringView path);
base::String FeedbackServerUrl(base::StringView path);

// True for an http or https address with something after the scheme (letter case ignored).
// Only such addresses from a reply are ever handed to the desktop to open: a file, a program or
// any other scheme would have the desktop open that for the user.
bool IsWebAddress(base::StringView url);

}  // namespace vt::services
