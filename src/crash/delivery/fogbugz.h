// Filing a report as a case of a FogBugz-style tracker: its XML API over GET, the case itself
// as a form upload with the report's files.
#pragma once

#include <string>
#include <vector>

#include "crash/delivery/win_http.h"

namespace vt::crash {

struct TrackerCase {
  std::u16string account, password;                     // BugTrAccount, BugTrPassword
  std::u16string project, area, assign_to;              // BugTrProject, BugTrArea, BugTrAssignTo
  std::u16string title, description, sender;            // BugTrTitle, BugTrDescr, the mail sender
  std::u16string computer, os, version, callstack_crc;  // from the report's header
  std::vector<FormFile> files;
};

// The text of every outermost element for `tag` ("<sProject>"), in order; the reply's entities
// were decoded already.
std::vector<std::string> FindXmlValues(std::string_view xml, std::string_view tag);

// True when the tracker answered with the new case.
bool CreateFogBugzCase(TWinHttp& http, const TrackerCase& report);

}  // namespace vt::crash
