// Filing a report as a Bugzilla bug through its XML-RPC interface: the server's products,
// components, versions and field values are read, the report's values matched against them,
// the bug created and each report file attached to it.
#pragma once

#include "crash/delivery/fogbugz.h"
#include "crash/delivery/win_http.h"

namespace vt::crash {

// True when the bug was created and every file attached.
bool CreateBugzillaBug(TWinHttp& http, const TrackerCase& report);

}  // namespace vt::crash
