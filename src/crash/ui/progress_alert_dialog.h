// The progress alert as a dialog of the presenter process, by the name "progress-alert".
//
// Request fields: "title", "picture" (a built-in picture name, "QEIPLWAIT"; empty for none),
// "centre" ("1": centred and activated, else stacked at the bottom-right), and the areas
// "area.N.text" and "area.N.weight" (N from 0). Updates: "area" (the area to select) and
// "position" (0 … 1000 inside it), "title", and "areas" (any value) with a new list of areas
// "area.N.*" in place of the old one, taken before "area" and "position". The user cannot close
// it; the caller dismisses it.
#pragma once

#include "platform/win/presenter/presenter_host.h"

namespace vt::crash {

void AddProgressAlertDialog(win::DialogTable& dialogs);

}  // namespace vt::crash
