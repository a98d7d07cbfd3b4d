// Filing a report as a Mantis issue through its SOAP interface: the server's projects, access
// levels, categories, versions, developers, priorities and severities are read, the report's
// values matched against them, the issue added and each report file attached to it.
#pragma once

#include "crash/delivery/fogbugz.h"
#include "crash/delivery/win_http.h"

namespace vt::crash {

// True when the issue was added and every file attached.
bool CreateMantisIssue(TWinHttp& http, const TrackerCase& report);

}  // namespace vt::crash
